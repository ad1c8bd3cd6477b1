#pragma once
// The stand-in's model of a repository's rulesets: list, read, create and
// replace. State lives in RepoModel::settings under "rulesets", a list of
// whole rulesets as GitHub answers them (with "id", "name", "target",
// "source_type"), so a test seeds them like the other settings and a second
// run sees what the first wrote.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "test/standin/repo_settings_model.hpp"
#include "test/standin/server.hpp"

namespace vestak::standin {

/// A repository ruleset as GitHub answers it: the written members, and
/// the id, source and dates GitHub adds.
nlohmann::json RepositoryRuleset(int64_t id, const nlohmann::json& written);

/// Answers the operation when it is one of these endpoints; nothing
/// otherwise. `params` are the request's query parameters. Called with the
/// server's lock held.
std::optional<ModelAnswer> ServeRulesets(const std::string& operation_id, const std::map<std::string, std::string>& path_params,
                                         const std::multimap<std::string, std::string>& params,
                                         const nlohmann::json& body, RepoModel& model);

}  // namespace vestak::standin
