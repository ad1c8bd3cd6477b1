/*
 * Fetches the Actions permissions and then, when asked for and the policy is "selected", the
 * lists, filling one record on the way. A refused request adds a warning and ends the read with
 * what was gathered so far, while other failures end the call. Missing members are not errors
 * here: they become false or empty.
 */
#include "internal/gh/actions_policy_read.hpp"

#include "internal/gh/errors.hpp"
#include "internal/gh/operations.hpp"

namespace vestak::gh {

Result<ActionsPolicyRead> ReadActionsPolicy(RESTClient& client, const std::string& owner, const std::string& repo,
                                            bool withSelected) {
  ActionsPolicyRead out;
  const std::string path = RepoPath(owner, repo, "/actions/permissions");
  nlohmann::json answer;
  Error err = boundedHTTPError(client.Do("GET", path, std::nullopt, &answer));
  if (err) {
    if (Error failed = collectAccessWarning(err, Op(OperationKind::kFetchActionsPermissions), out.warnings,
                                            "fetching actions permissions")) {
      return failed;
    }
    return out;
  }
  // The is_object test must come first, because value() throws on JSON that is not an object. An
  // array as the answer gives false and an empty policy, which also ends the read before the
  // lists.
  out.settings.Enabled = answer.is_object() && answer.value("enabled", false);
  out.settings.AllowedActions = answer.is_object() ? answer.value("allowed_actions", "") : "";
  out.settings.SHAPinningRequired = answer.is_object() && answer.value("sha_pinning_required", false);
  if (!withSelected || *out.settings.AllowedActions != "selected") return out;

  nlohmann::json selected;
  err = boundedHTTPError(client.Do("GET", path + "/selected-actions", std::nullopt, &selected));
  if (err) {
    if (Error failed = collectAccessWarning(err, Op(OperationKind::kFetchSelectedActionsPermissions), out.warnings,
                                            "fetching selected actions permissions")) {
      return failed;
    }
    return out;
  }
  out.settings.GitHubOwnedAllowed = selected.is_object() && selected.value("github_owned_allowed", false);
  out.settings.VerifiedAllowed = selected.is_object() && selected.value("verified_allowed", false);
  std::vector<std::string> patterns;
  if (selected.is_object() && selected.contains("patterns_allowed") && selected["patterns_allowed"].is_array()) {
    for (const auto& p : selected["patterns_allowed"]) {
      if (p.is_string()) patterns.push_back(p.get<std::string>());
    }
  }
  // Set even when empty, so that a list read as empty differs from one that was refused or not
  // requested.
  out.settings.PatternsAllowed = std::move(patterns);
  return out;
}

}  // namespace vestak::gh
