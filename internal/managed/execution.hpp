#pragma once
// The owned-fragment stage as a run sees it: selection, rendering, recipe
// checks, the plan and its preview rows (with a row for every existing
// root bootstrap the selection left out), and after the apply the rows
// confirmed against what was written or removed.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/managed/apply.hpp"
#include "internal/managed/plan.hpp"
#include "internal/managed/selection.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::managed {

/// One row of the managed stage: the destination, a preview word ("would
/// copy", "would overwrite", "would remove", "no change", "skipped",
/// "conflict") and, for a skip or conflict, its reason.
using managedResult = stage::SwatchResult;

/// What a run prepares for the owned files: the plan and its rows.
struct managedExecution {
  managedPlan plan;
  std::vector<managedResult> planned;
};

/// Renders the selected destinations.
using managedRenderFunc = std::function<Result<managedRenderedFiles>(const std::vector<managedSelection>&)>;

/// Every destination of the fixed registry and ".github/dependabot.yml":
/// the paths the swatch stage leaves alone.
std::set<std::string> managedExcludedPaths();

/// Selects, renders, checks, snapshots and plans the owned destinations.
Result<std::shared_ptr<managedExecution>> prepareManagedExecution(const config::Config* cfg,
                                                                  const std::string& projectDir,
                                                                  const managedRenderFunc& render);

/// An error when two generated Just files (or one twice) define a recipe.
Error validateManagedRecipeNames(const managedRenderedFiles& rendered);

/// The preview row of every plan file.
Result<std::vector<managedResult>> managedPlannedResults(const std::string& projectDir,
                                                         const std::vector<managedPlanFile>& files);

/// The rows with a "skipped" row added for each existing root bootstrap
/// that has none.
Result<std::vector<managedResult>> appendPreservedManagedRoots(const std::string& projectDir,
                                                               std::vector<managedResult> rows);

/// The unchanged and skipped rows, then the rows the apply confirmed.
Result<std::vector<managedResult>> managedConfirmedResults(const std::vector<managedResult>& planned,
                                                           const std::vector<managedApplyResult>& applied);

/// The "conflict" row of an ownership error; false for other errors.
bool managedConflictResult(const Error& err, managedResult& row);

/// Applies the prepared plan: the confirmed rows, beside the apply's error
/// (the rows then hold the changes made before it).
stage::RowsResult<stage::SwatchResult> applyManagedExecution(const std::string& projectDir,
                                                             const managedExecution& execution);

/// The managed part of the run's file stage: the planned rows in a
/// preview; otherwise the applied rows, and after a failed apply also the
/// conflict row of its error, beside that error.
stage::RowsResult<stage::SwatchResult> processManagedExecution(const std::string& projectDir, stage::ApplyMode mode,
                                                               const managedExecution& execution);

}  // namespace vestak::managed
