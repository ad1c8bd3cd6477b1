#pragma once
// The general repository settings stage: description, merge options,
// security switches, workflow permissions, topics.

#include <vector>

#include "internal/config/config.hpp"
#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::settings {

/// The rows of the stage, one per declared key in record order, then the
/// skip rows of refused reads and writes. Writes (apply modes only) carry
/// the keys whose rows say "would set" and nothing else. Without a
/// `repository` section: no rows, no request. On failure: no rows.
stage::RowsResult<stage::RepoSettingResult> ProcessRepoSettings(const config::Config* cfg, stage::ApplyMode mode,
                                                                const stage::RepoTarget& target);

/// One row per key present in `declared`, in record order.
std::vector<stage::RepoSettingResult> compareSettings(const model::RepositorySettings& declared,
                                                      const model::RepositorySettings& live);

/// The rows with the keys of every refused read moved to the end as
/// "would skip (insufficient scope)" rows.
std::vector<stage::RepoSettingResult> readWarningsToResults(std::vector<stage::RepoSettingResult> rows,
                                                            const std::vector<Error>& warnings,
                                                            const model::RepositorySettings& declared,
                                                            const model::RepositorySettings& live);

/// The operation kind of the ErrInsufficientScope the warning is or wraps;
/// 0 for any other warning.
int warningOperation(const Error& warning);

}  // namespace vestak::settings
