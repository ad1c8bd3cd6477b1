#pragma once
// The stand-in's model of a repository's settings endpoints beyond the
// repository record itself: the Actions workflow permissions, the three
// security switches and the topics. State lives in RepoModel::settings
// (and the record's `topics`), so a second run sees what the first wrote.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "test/standin/server.hpp"

namespace vestak::standin {

/// A status and a JSON body (empty for 204).
struct ModelAnswer {
  int status = 200;
  std::string body;
};

/// GitHub's error body: the message and the REST documentation link.
std::string MessageBody(const std::string& message);

/// The starting state: workflow permissions "read" without approval, every
/// switch off.
nlohmann::json DefaultRepoSettingsState();

/// Answers the operation when it is one of the settings endpoints; nothing
/// otherwise. Called with the server's lock held.
std::optional<ModelAnswer> ServeRepoSettings(const std::string& operation_id, const nlohmann::json& body,
                                             RepoModel& model);

}  // namespace vestak::standin
