#pragma once
// The Go build workflow rendered again with the repository's default
// branch, once the run knows it.

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/projecttree/go_swatches.hpp"
#include "internal/stage/results.hpp"

namespace vestak::projecttree {

/// May replace the build workflow in `swatches` with one rendered for the
/// repository's default branch: the one an earlier stage learnt (`known`),
/// else the one GitHub names when asked now.
Error resolveGoBuilder(goSwatchMap& swatches, const config::Config* cfg, const stage::DefaultBranchRead& known,
                       const stage::RepoTarget& target);

}  // namespace vestak::projecttree
