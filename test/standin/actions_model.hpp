#pragma once
// The stand-in's model of a repository's Actions policy: the permissions
// (enabled, allowed actions, SHA pinning), the selected-actions lists, the
// artifact and log retention with the organisation's maximum, and the fork
// pull request approval policy. State lives in RepoModel::settings under
// "actions"; every write of the permissions or the lists appends the policy
// it leaves to "actions"."history", so a test can check each state a run
// passed through.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "test/standin/repo_settings_model.hpp"
#include "test/standin/server.hpp"

namespace vestak::standin {

/// Actions on for all actions without SHA pinning, lists allowing GitHub's
/// own actions, retention 90 of 90 days, approval for first-time
/// contributors, an empty history.
nlohmann::json DefaultActionsState();

/// The policy part of the state: {"permissions": ..., "selected": ...}.
nlohmann::json ActionsPolicyOf(const nlohmann::json& actionsState);

/// Answers the operation when it is one of these endpoints; nothing
/// otherwise. Called with the server's lock held.
std::optional<ModelAnswer> ServeActions(const std::string& operation_id, const nlohmann::json& body, RepoModel& model);

}  // namespace vestak::standin
