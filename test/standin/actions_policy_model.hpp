#pragma once
// The stand-in's answer to the reads of a repository's Actions permissions
// and selected-actions lists, for the Pages Actions check. State lives in
// RepoModel::settings under "actions_permissions" and "selected_actions"
// (a seed's "settings" key sets them). Called after every other model, so
// a model that also writes these endpoints answers first.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "test/standin/repo_settings_model.hpp"
#include "test/standin/server.hpp"

namespace vestak::standin {

/// Actions on, every action allowed, no SHA pinning.
std::optional<ModelAnswer> ServeActionsPolicyReads(const std::string& operation_id, RepoModel& model);

}  // namespace vestak::standin
