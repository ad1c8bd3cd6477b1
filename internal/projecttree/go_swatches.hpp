#pragma once
// The Go swatches rendered before the run's file stages.

#include <map>
#include <string>

#include "internal/config/config.hpp"
#include "internal/goproject/render.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::projecttree {

/// Rendered Go swatches by project path.
using goSwatchMap = std::map<std::string, std::string>;

/// `host` is the repository's GitHub host (empty: github.com).
Result<goSwatchMap> prepareGoSwatches(const config::Config* cfg, const std::string& projectDir, stage::ApplyMode mode,
                                      const std::string& defaultBranch, const std::string& host = "");

/// The render facts of the Go swatches for the configuration and a
/// default branch (empty: every branch).
goproject::RenderFacts goRenderFacts(const config::Config* cfg, const std::string& defaultBranch);

}  // namespace vestak::projecttree
