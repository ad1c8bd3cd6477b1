/*
 * Neither function reads its arguments: preparation succeeds with an empty map, and resolving the
 * builder succeeds without touching the map it is given, so both report no error.
 */
#include "internal/alter/go_swatches.hpp"

namespace vestak::alter {

Result<goSwatchMap> prepareGoSwatches(const config::Config* cfg, const std::string& projectDir, ApplyMode mode,
                                      const std::string& defaultBranch) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  (void)defaultBranch;
  return goSwatchMap{};
}

Error resolveGoBuilder(goSwatchMap& swatches, const config::Config* cfg, const pagesRun* pages,
                       const RepoTarget& target) {
  (void)swatches;
  (void)cfg;
  (void)pages;
  (void)target;
  return Error();
}

}  // namespace vestak::alter
