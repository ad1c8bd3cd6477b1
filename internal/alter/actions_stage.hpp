#pragma once
// The Actions stage: permissions, selected actions, artifact and log
// retention, fork pull request approval.

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"

namespace vestak::alter {

/// The rows of the stage; on failure the rows that still stand.
RowsResult<RepoSettingResult> ProcessActions(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

}  // namespace vestak::alter
