/*
 * Answers the list, create, read and update operations for rulesets from a JSON array kept inside
 * the model's settings. ServeRulesets picks the branch by operation id and returns nothing for
 * other ids, so its caller can try another handler. The helpers hand out references and pointers
 * into that array, so the caller's lock must cover the whole call.
 */
#include "test/standin/ruleset_model.hpp"

namespace vestak::standin {

namespace {

// Creates the settings and the empty list on first use, so a fresh model and a partly seeded one
// both work.
nlohmann::json& rulesets(RepoModel& m) {
  if (!m.settings.is_object()) m.settings = DefaultRepoSettingsState();
  if (!m.settings.contains("rulesets")) m.settings["rulesets"] = nlohmann::json::array();
  return m.settings["rulesets"];
}

// Compares ids as text, because the path parameter is text: "7" finds id 7, "07" finds nothing.
// The pointer is good only until the list grows.
nlohmann::json* findRuleset(nlohmann::json& list, const std::string& id) {
  for (auto& r : list) {
    if (std::to_string(r.value("id", int64_t(0))) == id) return &r;
  }
  return nullptr;
}

// Leaves out rules, conditions and bypass actors, which only the single-ruleset answers carry.
nlohmann::json summary(const nlohmann::json& r) {
  nlohmann::json out;
  for (const char* key : {"id", "name", "target", "source_type", "source", "enforcement", "node_id", "created_at",
                          "updated_at"}) {
    if (r.contains(key)) out[key] = r[key];
  }
  return out;
}

}  // namespace

nlohmann::json RepositoryRuleset(int64_t id, const nlohmann::json& written) {
  nlohmann::json r = {
      {"id", id},
      {"name", ""},
      {"target", "branch"},
      {"source_type", "Repository"},
      {"source", "octo/hello"},
      {"enforcement", "disabled"},
      {"bypass_actors", nlohmann::json::array()},
      {"conditions", {{"ref_name", {{"include", nlohmann::json::array()}, {"exclude", nlohmann::json::array()}}}}},
      {"rules", nlohmann::json::array()},
      {"node_id", "RRS_standin" + std::to_string(id)},
      {"created_at", "2026-01-01T00:00:00Z"},
      {"updated_at", "2026-01-01T00:00:00Z"},
  };
  if (written.is_object()) {
    // Members are replaced whole: a written "conditions" drops the default "ref_name" unless it
    // brings its own.
    for (const auto& [key, value] : written.items()) r[key] = value;
  }
  return r;
}

std::optional<ModelAnswer> ServeRulesets(const std::string& id, const std::map<std::string, std::string>& pp,
                                         const std::multimap<std::string, std::string>& params,
                                         const nlohmann::json& body, RepoModel& m) {
  if (id == "repos/get-repo-rulesets") {
    auto targets = params.find("targets");
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : rulesets(m)) {
      // A substring search lets "branch,tag" select both kinds. Without the parameter nothing is
      // filtered.
      if (targets != params.end() && targets->second.find(r.value("target", "")) == std::string::npos) continue;
      out.push_back(summary(r));
    }
    return ModelAnswer{200, out.dump()};
  }
  if (id == "repos/create-repo-ruleset") {
    nlohmann::json& list = rulesets(m);
    int64_t next = 1;
    // One above the highest id in use: 1 and 4 give 5, an empty list gives 1.
    for (const auto& r : list) next = std::max(next, r.value("id", int64_t(0)) + 1);
    list.push_back(RepositoryRuleset(next, body));
    return ModelAnswer{201, list.back().dump()};
  }
  if (id == "repos/get-repo-ruleset" || id == "repos/update-repo-ruleset") {
    auto it = pp.find("ruleset_id");
    nlohmann::json* r = it == pp.end() ? nullptr : findRuleset(rulesets(m), it->second);
    if (!r) return ModelAnswer{404, MessageBody("Not Found")};
    if (id == "repos/update-repo-ruleset" && body.is_object()) {
      // Members that the body does not name keep their stored values.
      for (const auto& [key, value] : body.items()) (*r)[key] = value;
    }
    return ModelAnswer{200, r->dump()};
  }
  return std::nullopt;
}

}  // namespace vestak::standin
