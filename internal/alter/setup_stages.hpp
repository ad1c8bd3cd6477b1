#pragma once
// The code scanning, code quality and immutable releases stages.

#include <vector>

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

/// The rows of section "code_scanning": state, query suite, threat model,
/// languages, each when declared (an empty record stands for no setup).
std::vector<RepoSettingResult> compareCodeScanning(const model::CodeScanningSettings& declared,
                                                   const model::CodeScanningSettings& live);
/// The rows of section "code_quality": state, languages.
std::vector<RepoSettingResult> compareCodeQuality(const model::CodeQualitySettings& declared,
                                                  const model::CodeQualitySettings& live);

}  // namespace vestak::alter
