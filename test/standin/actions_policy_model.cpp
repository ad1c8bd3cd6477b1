/*
 * Answers two reads of the Actions policy from the repository model, with fixed defaults where the
 * model has no entry. Apart from creating the settings object when there is none, it changes
 * nothing, and any other operation id gets no answer.
 */
#include "test/standin/actions_policy_model.hpp"

namespace vestak::standin {

std::optional<ModelAnswer> ServeActionsPolicyReads(const std::string& id, RepoModel& m) {
  if (!m.settings.is_object()) m.settings = DefaultRepoSettingsState();
  if (id == "actions/get-github-actions-permissions-repository") {
    nlohmann::json permissions = {{"enabled", true}, {"allowed_actions", "all"}, {"sha_pinning_required", false}};
    // The stored object replaces the default whole, so a member it lacks is missing from the
    // answer too.
    if (m.settings.contains("actions_permissions")) permissions = m.settings["actions_permissions"];
    if (permissions.value("allowed_actions", "") == "selected") {
      permissions["selected_actions_url"] = "https://api.github.com/repos/octo/hello/actions/permissions/selected-actions";
    }
    return ModelAnswer{200, permissions.dump()};
  }
  if (id == "actions/get-allowed-actions-repository") {
    nlohmann::json selected = {{"github_owned_allowed", true}, {"verified_allowed", false},
                               {"patterns_allowed", nlohmann::json::array()}};
    if (m.settings.contains("selected_actions")) selected = m.settings["selected_actions"];
    return ModelAnswer{200, selected.dump()};
  }
  return std::nullopt;
}

}  // namespace vestak::standin
