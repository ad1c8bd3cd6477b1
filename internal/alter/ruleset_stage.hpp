#pragma once
// The branch ruleset stage: the one ruleset named "Vestak".

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"

namespace vestak::alter {

/// The rows of the stage; on failure the rows that still stand.
RowsResult<RepoSettingResult> ProcessRuleset(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

}  // namespace vestak::alter
