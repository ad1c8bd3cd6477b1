#pragma once
// The Go swatches rendered before the run's file stages, and the build
// workflow re-rendered with the repository's default branch.

#include <map>
#include <string>

#include "internal/alter/pages_stage.hpp"
#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// Rendered Go swatches by project path.
using goSwatchMap = std::map<std::string, std::string>;

/// `host` is the repository's GitHub host (empty: github.com).
Result<goSwatchMap> prepareGoSwatches(const config::Config* cfg, const std::string& projectDir, ApplyMode mode,
                                      const std::string& defaultBranch, const std::string& host = "");

/// May replace the build workflow in `swatches` with one rendered for the
/// repository's default branch. `pages` may be absent.
Error resolveGoBuilder(goSwatchMap& swatches, const config::Config* cfg, const pagesRun* pages,
                       const RepoTarget& target);

}  // namespace vestak::alter
