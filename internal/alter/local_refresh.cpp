/*
 * Assembles the parts of a local-only refresh and hands them to localrefresh::Apply, which does
 * the work. ApplyLocal is the same path with the managed package's own fragment renderer and no
 * write callbacks.
 */
#include "internal/alter/local_refresh.hpp"

#include "internal/dependabot/dependabot_refresh.hpp"
#include "internal/projecttree/config_repair.hpp"

namespace vestak::alter {

localrefresh::LocalRefreshResult ApplyLocal(const config::Config* cfg, const std::string& projectDir,
                                            const std::vector<std::string>& paths) {
  return applyLocalWithRenderer(cfg, projectDir, paths, managed::renderFragmentAlone, {});
}

localrefresh::LocalRefreshResult applyLocalWithRenderer(const config::Config* cfg, const std::string& projectDir,
                                                        const std::vector<std::string>& paths,
                                                        const managed::fragmentRenderFunc& render,
                                                        const files::publishHooks& writeHooks) {
  localrefresh::parts with;
  with.Destinations.push_back(dependabot::dependabotRefreshDestination());
  for (stage::refreshDestination& fragment : managed::fragmentRefreshDestinations(render)) {
    with.Destinations.push_back(std::move(fragment));
  }
  with.ValidateConfig = projecttree::validateConfig;
  // One inspection serves the fragments too, so a failed inspection of a fragment also carries a
  // dependabotConflictError.
  with.Inspect = dependabot::inspectRefreshedEntry;
  with.InspectionCause = dependabot::refreshInspectionCause;
  // A null config is passed on unchecked; it comes back as an error in the result.
  return localrefresh::Apply(with, cfg, projectDir, paths, writeHooks);
}

}  // namespace vestak::alter
