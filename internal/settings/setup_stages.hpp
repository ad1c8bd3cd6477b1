#pragma once
// The code scanning, code quality and immutable releases stages.

#include <vector>

#include "internal/config/config.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::settings {

/// The rows of the stage; on failure the rows that still stand.
stage::RowsResult<stage::RepoSettingResult> ProcessCodeScanning(const config::Config* cfg, stage::ApplyMode mode,
                                                                const stage::RepoTarget& target);

/// The rows of the stage; on failure the rows that still stand.
stage::RowsResult<stage::RepoSettingResult> ProcessCodeQuality(const config::Config* cfg, stage::ApplyMode mode,
                                                               const stage::RepoTarget& target);

/// The rows of the stage; on failure the rows that still stand.
stage::RowsResult<stage::RepoSettingResult> ProcessImmutableReleases(const config::Config* cfg, stage::ApplyMode mode,
                                                                     const stage::RepoTarget& target);

/// The rows of section "code_scanning": state, query suite, threat model,
/// languages, each when declared (an empty record stands for no setup).
std::vector<stage::RepoSettingResult> compareCodeScanning(const model::CodeScanningSettings& declared,
                                                          const model::CodeScanningSettings& live);
/// The rows of section "code_quality": state, languages.
std::vector<stage::RepoSettingResult> compareCodeQuality(const model::CodeQualitySettings& declared,
                                                         const model::CodeQualitySettings& live);

}  // namespace vestak::settings
