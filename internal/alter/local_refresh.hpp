#pragma once
// The local-only refresh of a run's owned files, assembled from the
// packages that own them: `.github/dependabot.yml` and the inspection of
// every destination from dependabot, the owned fragments that render from
// the configuration alone from managed, and the configuration check from
// projecttree.

#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/localrefresh/refresh.hpp"
#include "internal/managed/fragment_refresh.hpp"

namespace vestak::alter {

/// Refreshes the requested owned files. `cfg` may be absent (an error).
localrefresh::LocalRefreshResult ApplyLocal(const config::Config* cfg, const std::string& projectDir,
                                            const std::vector<std::string>& paths);

/// ApplyLocal with the owned fragments rendered by `render` and the write
/// callbacks `writeHooks` (each given the file's last path element; the
/// re-check runs after `beforeRename`).
localrefresh::LocalRefreshResult applyLocalWithRenderer(const config::Config* cfg, const std::string& projectDir,
                                                        const std::vector<std::string>& paths,
                                                        const managed::fragmentRenderFunc& render,
                                                        const files::publishHooks& writeHooks);

}  // namespace vestak::alter
