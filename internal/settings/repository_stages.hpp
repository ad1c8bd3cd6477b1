#pragma once
// The repository settings stages of a run in their fixed order: general
// settings, immutable releases, Actions, code scanning, code quality and
// the ruleset.

#include "internal/config/config.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::settings {

/// The rows of every stage in order; the first error stops them, beside
/// the rows gathered so far.
stage::RowsResult<stage::RepoSettingResult> ProcessRepositoryStages(const config::Config* cfg, stage::ApplyMode mode,
                                                                    const stage::RepoTarget& target);

}  // namespace vestak::settings
