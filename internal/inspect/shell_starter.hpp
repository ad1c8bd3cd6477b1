#pragma once
// The Shell starters `.shellcheckrc` and `.editorconfig`: created once,
// without replacing anything, and only where no existing settings govern
// the project.

#include <string>
#include <string_view>

#include "internal/files/atomic_write.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::inspect {

/// What became of one starter: left alone with a reason (the named reason
/// "existing shared settings preserved" when a file appeared at the
/// destination between the inspection and the create), or created (or,
/// without writing, to be created).
struct shellStarterOutcome {
  bool skipped = false;
  std::string reason;
};

/// Inspects the Shell policy of the starter `path` below `root` (whose
/// name is the project directory) and, when `write` is set and nothing
/// stands in the way, creates it with `content` by a create-only write
/// (`hooks` run before its steps).
Result<shellStarterOutcome> applyShellStarter(const platform::RootFS& root, std::string_view path,
                                              std::string_view content, bool write,
                                              const files::publishHooks& hooks = {});

}  // namespace vestak::inspect
