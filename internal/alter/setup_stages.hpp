#pragma once
// The code scanning, code quality and immutable releases stages.

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"

namespace vestak::alter {

/// The rows of the stage; on failure the rows that still stand.
RowsResult<RepoSettingResult> ProcessCodeScanning(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

/// The rows of the stage; on failure the rows that still stand.
RowsResult<RepoSettingResult> ProcessCodeQuality(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

/// The rows of the stage; on failure the rows that still stand.
RowsResult<RepoSettingResult> ProcessImmutableReleases(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

}  // namespace vestak::alter
