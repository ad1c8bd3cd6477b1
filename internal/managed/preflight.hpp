#pragma once
// Before anything is written: the rendered recipes checked, a retained
// Go recipe file that would clash with the loader refused, and every
// selected destination looked at and planned.

#include <string>
#include <string_view>
#include <vector>

#include "internal/managed/plan.hpp"
#include "internal/managed/selection.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::managed {

/// The plan of the selections against what stands below `projectDir`.
Result<managedPlan> preflightManagedFiles(const std::string& projectDir, const std::vector<managedSelection>& selections,
                                          const managedRenderedFiles& rendered);

/// An error when an enabled fragment's recipe body is missing from the
/// rendered `just/vestak.just`.
Error validateEnabledManagedRecipes(const std::vector<managedSelection>& selections,
                                    const managedRenderedFiles& rendered);

/// An error when a `just/go.just` outside the selection defines a core or
/// legacy Go recipe.
Error preflightLegacyGoRecipes(const platform::RootFS& root, const std::vector<managedSelection>& selections);

/// Whether the Just source defines a recipe named `name`.
bool hasManagedRecipe(std::string_view source, std::string_view name);

/// What stands at the selection's destination; the content of a regular
/// file is read unless its policy is protected.
Result<managedDestinationSnapshot> snapshotManagedDestination(const platform::RootFS& root,
                                                              const managedSelection& selection);
/// The same, reading at most `limit` bytes of content (what is left of a
/// run's total); a file beyond a `limit` below the per-file cap fails with
/// "reading managed destination %q: the owned destinations together exceed
/// 64 MiB".
Result<managedDestinationSnapshot> snapshotManagedDestination(const platform::RootFS& root,
                                                              const managedSelection& selection, uint64_t limit);

}  // namespace vestak::managed
