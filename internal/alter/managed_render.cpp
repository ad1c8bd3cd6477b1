/*
 * Returns an empty map as a success for any input; the config, the selections and the root, owner
 * and repository values do not influence the result.
 */
#include "internal/alter/managed_render.hpp"

namespace vestak::alter {

Result<managedRenderedFiles> renderManagedFilesWithContext(const config::Config* cfg,
                                                           const std::vector<managedSelection>& selections,
                                                           const std::string& root, const std::string& owner,
                                                           const std::string& repo) {
  (void)cfg;
  (void)selections;
  (void)root;
  (void)owner;
  (void)repo;
  return managedRenderedFiles{};
}

}  // namespace vestak::alter
