#pragma once
// The stand-in's model of the Pages site, the "github-pages" environment
// with its branch policies, and the branches the environment asks about.
// State lives in RepoModel::pages, so a second run sees what the first
// wrote; a seed's "pages" key replaces parts of it.
//
//   {"site": null | {"build_type", "cname", "html_url", "https_enforced",
//                    "protected_domain_state", "https_certificate"},
//    "environment": null | {"deployment_branch_policy": null | {...}},
//    "policies": [{"id", "name", "type"}],
//    "branches": {"main": {"protected": false}},
//    "certificate": "approved"}   // the state a new site's certificate gets

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "test/standin/repo_settings_model.hpp"
#include "test/standin/server.hpp"

namespace vestak::standin {

/// No site and no environment; branch "main", unprotected.
nlohmann::json DefaultPagesState();

/// Answers the operation when it is one of the Pages, environment or
/// branch endpoints; nothing otherwise. Called with the server's lock held.
std::optional<ModelAnswer> ServePages(const std::string& operation_id, const std::map<std::string, std::string>& path,
                                      const std::multimap<std::string, std::string>& query, const nlohmann::json& body,
                                      RepoModel& model, const std::string& owner, const std::string& repo);

}  // namespace vestak::standin
