/*
 * Answers reads and writes of a repository's Actions settings out of one JSON object inside the
 * repository model. ServeActions picks the branch by operation id: a read dumps one part of the
 * state, a write merges the request body into that part and answers 204 without a body. A write of
 * the permissions or the selected lists then records a snapshot, so the merge has to come before
 * the recording.
 */
#include "test/standin/actions_model.hpp"

namespace vestak::standin {

namespace {

// Creates what is missing on first use, so a seed may leave out "actions" or all settings. The
// reference points into the model, so changes made through it last.
nlohmann::json& actionsState(RepoModel& m) {
  if (!m.settings.is_object()) m.settings = DefaultRepoSettingsState();
  if (!m.settings.contains("actions")) m.settings["actions"] = DefaultActionsState();
  return m.settings["actions"];
}

/// Copies the members of `body` that `part` knows into it.
void merge(nlohmann::json& part, const nlohmann::json& body) {
  if (!body.is_object()) return;
  for (const auto& [key, value] : body.items()) {
    // A known member is replaced whole: a new `patterns_allowed` list takes the place of the old
    // one and is not added to it.
    if (part.contains(key)) part[key] = value;
  }
}

void recordPolicy(nlohmann::json& state) { state["history"].push_back(ActionsPolicyOf(state)); }

}  // namespace

nlohmann::json DefaultActionsState() {
  return {
      {"permissions", {{"enabled", true}, {"allowed_actions", "all"}, {"sha_pinning_required", false}}},
      {"selected",
       {{"github_owned_allowed", true}, {"verified_allowed", false}, {"patterns_allowed", nlohmann::json::array()}}},
      {"retention", {{"days", 90}, {"maximum_allowed_days", 90}}},
      {"fork_pr_contributor_approval", {{"approval_policy", "first_time_contributors"}}},
      {"history", nlohmann::json::array()},
  };
}

nlohmann::json ActionsPolicyOf(const nlohmann::json& state) {
  return {{"permissions", state["permissions"]}, {"selected", state["selected"]}};
}

std::optional<ModelAnswer> ServeActions(const std::string& id, const nlohmann::json& body, RepoModel& m) {
  // Other ids leave before actionsState runs, so they do not change the model.
  if (id.rfind("actions/", 0) != 0) return std::nullopt;
  nlohmann::json& s = actionsState(m);
  if (id == "actions/get-github-actions-permissions-repository") {
    // This is a copy, so the URL added below never enters the stored state or its history.
    nlohmann::json answer = s["permissions"];
    if (answer["allowed_actions"] == "selected") {
      answer["selected_actions_url"] = "https://api.github.com/repos/octo/hello/actions/permissions/selected-actions";
    }
    return ModelAnswer{200, answer.dump()};
  }
  if (id == "actions/set-github-actions-permissions-repository") {
    merge(s["permissions"], body);
    recordPolicy(s);
    return ModelAnswer{204, ""};
  }
  if (id == "actions/get-allowed-actions-repository") return ModelAnswer{200, s["selected"].dump()};
  if (id == "actions/set-allowed-actions-repository") {
    merge(s["selected"], body);
    recordPolicy(s);
    return ModelAnswer{204, ""};
  }
  if (id == "actions/get-artifact-and-log-retention-settings-repository") {
    return ModelAnswer{200, s["retention"].dump()};
  }
  if (id == "actions/set-artifact-and-log-retention-settings-repository") {
    merge(s["retention"], body);
    return ModelAnswer{204, ""};
  }
  if (id == "actions/get-fork-pr-contributor-approval-permissions-repository") {
    return ModelAnswer{200, s["fork_pr_contributor_approval"].dump()};
  }
  if (id == "actions/set-fork-pr-contributor-approval-permissions-repository") {
    merge(s["fork_pr_contributor_approval"], body);
    return ModelAnswer{204, ""};
  }
  return std::nullopt;
}

}  // namespace vestak::standin
