#pragma once
// Rendering of the owned fragments chosen for a configuration.

#include <string>
#include <vector>

#include "internal/alter/managed_plan.hpp"
#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// Renders the selections with the fixed registries; root, owner and
/// repository fill the context-dependent recipes.
Result<managedRenderedFiles> renderManagedFilesWithContext(const config::Config* cfg,
                                                           const std::vector<managedSelection>& selections,
                                                           const std::string& root, const std::string& owner,
                                                           const std::string& repo);

}  // namespace vestak::alter
