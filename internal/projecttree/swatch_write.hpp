#pragma once
// Writing one swatch: the decision by alteration mode and run mode, and the
// write with its result row. A new swatch is linked into place; an existing
// one is replaced through a temporary sibling and a rename.

#include <string_view>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/projecttree/user_backups.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::projecttree {

/// One swatch by its alteration mode and the run mode (content with
/// placeholders already filled). Never writes in a preview. `hooks` are
/// passed to the protected create of the root `.gitignore` (may be null).
/// A file about to be replaced is first offered to `backups` (may be null).
Result<stage::SwatchResult> processSwatch(const platform::RootFS& root, std::string_view path,
                                          swatch::AlterationMode alteration, std::string_view content,
                                          stage::ApplyMode mode,
                                          const files::publishHooks* hooks = nullptr,
                                          userBackups* backups = nullptr);

}  // namespace vestak::projecttree
