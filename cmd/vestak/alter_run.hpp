#pragma once
// The road shared by `alter` and `baste`, and the seam of the local-only
// refresh.

#include <functional>
#include <string>
#include <vector>

#include "internal/alter/local_refresh.hpp"
#include "internal/config/config.hpp"
#include "internal/localrefresh/refresh.hpp"
#include "internal/output/policy.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::cmd {

/// Prepares the run (working directory, repository context, token,
/// configuration), runs the engine in `mode` with a progress callback and
/// a warning writer, and prints the report, also after a failed stage.
Error runAlterWithOptions(stage::ApplyMode mode, const vestak::output::Policy& policy, bool adoptWiki);

/// The local refresh that `alter --local-only` calls (default: ApplyLocal).
using ApplyLocalFunc = std::function<localrefresh::LocalRefreshResult(
    const config::Config* cfg, const std::string& projectDir, const std::vector<std::string>& paths)>;
extern ApplyLocalFunc applyLocal;

}  // namespace vestak::cmd
