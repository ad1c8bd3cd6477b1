#pragma once
// The branch ruleset stage: the one ruleset named "Vestak", compared key
// by key and, when any key differs, written whole.

#include <vector>

#include "internal/config/config.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::settings {

/// The rows of the stage; on failure the rows that still stand.
stage::RowsResult<stage::RepoSettingResult> ProcessRuleset(const config::Config* cfg, stage::ApplyMode mode,
                                                           const stage::RepoTarget& target);

/// One row per declared key of section "ruleset", in a fixed order; a
/// rule's parameters only while the declaration enables the rule. A null
/// `live` stands for a repository without the ruleset.
std::vector<stage::RepoSettingResult> compareRuleset(const model::RulesetSettings& declared,
                                                     const model::RulesetSettings* live);

}  // namespace vestak::settings
