#pragma once
// The Actions stage: permissions, selected actions, artifact and log
// retention, fork pull request approval. Only the declared groups are read,
// and only the groups with a changed key are written, each whole.

#include <set>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/settings/actions_fields.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::settings {

/// The rows of the stage; on failure the rows that still stand.
stage::RowsResult<stage::RepoSettingResult> ProcessActions(const config::Config* cfg, stage::ApplyMode mode,
                                                           const stage::RepoTarget& target);

/// One row per declared key, in the field table's order.
std::vector<stage::RepoSettingResult> compareActions(const model::ActionsSettings& declared,
                                                     const model::ActionsSettings& live);
/// Turns the keys of each refused read into skip rows (moved to the end);
/// the approval of a private repository is skipped in place.
std::vector<stage::RepoSettingResult> suppressActionsReadWarnings(std::vector<stage::RepoSettingResult> rows,
                                                                  const std::vector<Error>& warnings,
                                                                  const model::ActionsSettings& declared,
                                                                  const model::ActionsSettings& live);
/// The changing core keys that widen access: `enabled` switched on,
/// `sha_pinning_required` switched off.
std::vector<std::string> actionsCoreBroadening(const std::vector<stage::RepoSettingResult>& rows,
                                               const model::ActionsSettings& declared,
                                               const model::ActionsSettings& live);
/// The groups with a "would set" row.
std::set<actionsFieldGroup> actionsChanges(const std::vector<stage::RepoSettingResult>& rows);

}  // namespace vestak::settings
