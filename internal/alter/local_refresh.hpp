#pragma once
// The local-only refresh of a run's owned files, assembled from the
// packages that own them: `.github/dependabot.yml` from dependabot, the
// owned fragments that render from the configuration alone from managed,
// and the configuration check from projecttree.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/localrefresh/refresh.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// The requested paths that were rewritten, in request order, and the
/// error; after a failure part-way the paths already rewritten.
using LocalRefreshResult = localrefresh::LocalRefreshResult;

/// Renders one owned fragment (one of managed::kLocallyRefreshedFragments)
/// for the configuration: its bytes, or none when the configuration does
/// not enable it.
using localManagedRenderFunc =
    std::function<Result<std::optional<std::string>>(const config::Config& cfg, const std::string& path)>;

/// The owned-fragment renderer of the refresh: the selection of the
/// fragment for the configuration, rendered alone without a project root,
/// owner or repository.
Result<std::optional<std::string>> renderLocalManagedFragment(const config::Config& cfg, const std::string& path);

/// Refreshes the requested owned files. `cfg` may be absent (an error).
LocalRefreshResult ApplyLocal(const config::Config* cfg, const std::string& projectDir,
                              const std::vector<std::string>& paths);

/// ApplyLocal with the owned fragments rendered by `render` and the write
/// callbacks `writeHooks` (each given the file's last path element; the
/// re-check runs after `beforeRename`).
LocalRefreshResult applyLocalWithRenderer(const config::Config* cfg, const std::string& projectDir,
                                          const std::vector<std::string>& paths,
                                          const localManagedRenderFunc& render,
                                          const files::publishHooks& writeHooks);

}  // namespace vestak::alter
