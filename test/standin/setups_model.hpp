#pragma once
// The stand-in's model of the code scanning default setup, the code quality
// setup and immutable releases. State lives in RepoModel::settings under
// "code_scanning_setup", "code_quality_setup" and "immutable_releases", so a
// test seeds it like the other settings and a second run sees what the
// first wrote.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "test/standin/repo_settings_model.hpp"
#include "test/standin/server.hpp"

namespace vestak::standin {

/// The starting state: both setups not configured with no languages,
/// immutable releases off and not enforced.
nlohmann::json DefaultSetupsState();

/// Answers the operation when it is one of these endpoints; nothing
/// otherwise. Called with the server's lock held.
std::optional<ModelAnswer> ServeSetups(const std::string& operation_id, const nlohmann::json& body, RepoModel& model);

}  // namespace vestak::standin
