#pragma once
// The general repository settings stage: description, merge options,
// security switches, workflow permissions, topics.

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"

namespace vestak::alter {

/// The rows of the stage; on failure the rows that still stand.
RowsResult<RepoSettingResult> ProcessRepoSettings(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

}  // namespace vestak::alter
