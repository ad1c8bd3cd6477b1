#pragma once
// The managed-fragment stage as the alteration run sees it: preparation
// with preview rows, confirmation after the apply step, the conflict row
// of an ownership error, and the paths the swatch stage leaves alone.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "internal/managed/plan.hpp"
#include "internal/managed/selection.hpp"
#include "internal/alter/results.hpp"
#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// What the run prepares for the managed files: the plan and its rows.
struct managedExecution {
  managed::managedPlan plan;
  std::vector<SwatchResult> planned;
};

/// Renders the selected destinations.
using managedRenderFunc =
    std::function<Result<managed::managedRenderedFiles>(const std::vector<managed::managedSelection>&)>;

/// One change the apply step carried out.
struct managedApplyResult {
  std::string Path;
  /// "write" or "remove".
  std::string Operation;
};

/// Every destination of the fixed registry and ".github/dependabot.yml".
std::set<std::string> managedExcludedPaths();

/// Selects, renders, snapshots and plans the owned destinations. Absent
/// (nothing prepared) until the managed stage is in place.
Result<std::shared_ptr<managedExecution>> prepareManagedExecution(config::Config* cfg, const std::string& projectDir,
                                                                  const managedRenderFunc& render);

/// The planned rows confirmed against what the apply step wrote.
Result<std::vector<SwatchResult>> managedConfirmedResults(const std::vector<SwatchResult>& planned,
                                                          const std::vector<managedApplyResult>& applied);

/// The "conflict" row of an ownership error; false for other errors.
bool managedConflictResult(const Error& err, SwatchResult& row);

}  // namespace vestak::alter
