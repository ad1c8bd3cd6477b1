#pragma once
// The swatch stage's handler of the Shell starters `.shellcheckrc` and
// `.editorconfig` (the inspect package decides and creates them).

#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::projecttree {

/// One starter entry (never "never"): "skipped" with the Shell policy's
/// reason when it has one; otherwise "would copy", created in the apply
/// modes, or "skipped" when a file stands there by then. The project
/// directory is the name of `root`.
Result<stage::SwatchResult> processShellStarter(const platform::RootFS& root, std::string_view path,
                                                swatch::AlterationMode alteration, std::string_view content,
                                                stage::ApplyMode mode);

}  // namespace vestak::projecttree
