#pragma once
// The Go build workflow re-rendered with the repository's default branch,
// taken from the Pages preflight when it ran, else read from GitHub.

#include "internal/config/config.hpp"
#include "internal/pages/pages_preflight.hpp"
#include "internal/platform/error.hpp"
#include "internal/projecttree/go_swatches.hpp"
#include "internal/stage/results.hpp"

namespace vestak::alter {

/// May replace the build workflow in `swatches` with one rendered for the
/// repository's default branch. `pages` may be absent.
Error resolveGoBuilder(projecttree::goSwatchMap& swatches, const config::Config* cfg, const pages::pagesRun* pages,
                       const stage::RepoTarget& target);

}  // namespace vestak::alter
