#include "internal/gh/repo_settings.hpp"

#include <memory>
#include <optional>

#include "internal/gh/errors.hpp"

namespace vestak::gh {

namespace {

using model::RepositorySettings;

const char* kSecretScanningKeys[] = {"secret_scanning", "secret_scanning_push_protection",
                                     "secret_scanning_non_provider_patterns"};

/// A member read from GitHub's answer: missing or of another type reads
/// as empty text, false or an empty list.
std::string textMember(const nlohmann::json& obj, const char* key) {
  if (!obj.is_object()) return "";
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

bool flagMember(const nlohmann::json& obj, const char* key) {
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

std::vector<std::string> listMember(const nlohmann::json& obj, const char* key) {
  std::vector<std::string> out;
  if (!obj.is_object()) return out;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_array()) return out;
  for (const auto& item : *it) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

std::string repoPath(const std::string& owner, const std::string& repo, std::string_view rest = "") {
  return RepoPath(owner, repo, rest);
}

/// Fills the 17 plain keys and the topics from the repository answer.
void applyRepositoryAnswer(const nlohmann::json& answer, RepositorySettings& out) {
  for (const auto& field : model::RepositorySettingFields(nullptr)) {
    const std::string& key = field.YAMLKey;
    if (excludedSettingKeys().count(key) != 0) continue;
    if (auto* text = field.GetMutable<std::optional<std::string>>(out)) {
      *text = textMember(answer, key.c_str());
    } else if (auto* flag = field.GetMutable<std::optional<bool>>(out)) {
      *flag = flagMember(answer, key.c_str());
    }
  }
  out.Topics = listMember(answer, "topics");
}

/// Sets the secret scanning keys from `security_and_analysis`, or adds the
/// warning that the object is absent (the token lacks admin access).
void applySecurityAndAnalysis(const nlohmann::json& answer, RepositorySettings& out, std::vector<Error>& warnings) {
  auto it = answer.is_object() ? answer.find("security_and_analysis") : answer.end();
  if (!answer.is_object() || it == answer.end() || !it->is_object()) {
    auto warning = std::make_shared<ErrInsufficientScope>();
    warning->status_code = 200;
    warning->message = "security_and_analysis is absent from the repository response; the token lacks admin access";
    warning->operation = Op(OperationKind::kFetchSecurityAndAnalysis);
    warnings.push_back(Error(warning));
    return;
  }
  std::optional<std::string>* fields[] = {&out.SecretScanning, &out.SecretScanningPushProtection,
                                          &out.SecretScanningNonProviderPatterns};
  for (size_t i = 0; i < 3; i++) {
    auto member = it->find(kSecretScanningKeys[i]);
    if (member == it->end() || !member->is_object()) continue;
    *fields[i] = textMember(*member, "status");
  }
}

/// How a switch's read answer is read.
struct securityFeatureRead {
  const char* path;
  OperationKind kind;
  /// The answer carries `enabled`; otherwise any 2xx answer means on.
  bool carries_enabled;
  /// A 404 means off once admin access is proven.
  bool not_found_is_off;
};

/// The switch's value, or the failure as it came (a bounded HTTP error or
/// the missing-member error), for the caller to classify.
Result<bool> readSecurityFeature(RESTClient& client, const std::string& owner, const std::string& repo,
                                 const securityFeatureRead& read, bool adminProven) {
  nlohmann::json answer;
  Error err = boundedHTTPError(client.Do("GET", repoPath(owner, repo, read.path), std::nullopt,
                                         read.carries_enabled ? &answer : nullptr));
  if (err) {
    const HTTPError* http = err.As<HTTPError>();
    if (http && http->status_code == 404 && read.not_found_is_off && adminProven) return false;
    return err;
  }
  if (!read.carries_enabled) return true;
  if (!answer.is_object() || !answer.contains("enabled") || !answer["enabled"].is_boolean()) {
    return Error::New("security feature response is missing enabled");
  }
  return answer["enabled"].get<bool>();
}

/// Switches a security feature: PUT for on, DELETE for off, no body either
/// way. Reports whether the switch was applied; a scope refusal is
/// recorded and reported as not applied.
Result<bool> applySecuritySetting(RESTClient& client, ApplyResult& result, const std::string& path, bool value,
                                  OperationKind kind) {
  Operation op = SecurityFeatureOp(kind, value);
  Error err = boundedHTTPError(client.Do(value ? "PUT" : "DELETE", path, std::nullopt, nullptr));
  if (!err) return true;
  if (recordAccessError(result, op, err)) return false;
  return Error::Wrap(op.String() + ": ", err);
}

Error applyPrivateVulnerabilityReporting(RESTClient& client, ApplyResult& result, const std::string& owner,
                                         const std::string& repo, const RepositorySettings& changed) {
  if (!changed.PrivateVulnerabilityReportEnabled) return Error();
  auto applied = applySecuritySetting(client, result, repoPath(owner, repo, "/private-vulnerability-reporting"),
                                      *changed.PrivateVulnerabilityReportEnabled,
                                      OperationKind::kSetPrivateVulnerabilityReporting);
  return applied.ok() ? Error() : applied.error();
}

/// Automated security fixes need vulnerability alerts: fixes go off before
/// alerts, and on after them.
Error applyVulnerabilityAlertsAndFixes(RESTClient& client, ApplyResult& result, const std::string& owner,
                                       const std::string& repo, const RepositorySettings& changed,
                                       const RepositorySettings& live) {
  const std::string alertsPath = repoPath(owner, repo, "/vulnerability-alerts");
  const std::string fixesPath = repoPath(owner, repo, "/automated-security-fixes");
  const auto& fixes = changed.AutomatedSecurityFixesEnabled;
  const auto& alerts = changed.VulnerabilityAlertsEnabled;
  bool fixesOff = live.AutomatedSecurityFixesEnabled.has_value() && !*live.AutomatedSecurityFixesEnabled;

  if (fixes && !*fixes && !fixesOff) {
    auto applied = applySecuritySetting(client, result, fixesPath, false, OperationKind::kSetAutomatedSecurityFixes);
    if (!applied.ok()) return applied.error();
    fixesOff = *applied;
  }
  if (!fixesOff && alerts && !*alerts) {
    if (!fixes) return Error::New("cannot disable vulnerability alerts while automated security fixes are unmanaged");
    appendSkippedDependency(result, SecurityFeatureOp(OperationKind::kSetVulnerabilityAlerts, false));
  }
  bool alertsRefused = false;
  if (alerts && (*alerts || fixesOff)) {
    auto applied = applySecuritySetting(client, result, alertsPath, *alerts, OperationKind::kSetVulnerabilityAlerts);
    if (!applied.ok()) return applied.error();
    alertsRefused = !*applied;
    if (alertsRefused && fixes && *fixes) {
      appendSkippedDependency(result, SecurityFeatureOp(OperationKind::kSetAutomatedSecurityFixes, true));
    }
  }
  if (fixes && *fixes && !alertsRefused) {
    auto applied = applySecuritySetting(client, result, fixesPath, true, OperationKind::kSetAutomatedSecurityFixes);
    if (!applied.ok()) return applied.error();
  }
  return Error();
}

/// Writes both workflow permission keys; a key that `changed` does not
/// set is first taken from a fresh read.
Error putWorkflowPermissions(RESTClient& client, ApplyResult& result, const std::string& owner,
                             const std::string& repo, const RepositorySettings& changed) {
  const Operation op = Op(OperationKind::kSetWorkflowPermissions);
  const std::string path = repoPath(owner, repo, "/actions/permissions/workflow");
  std::optional<std::string> permissions = changed.DefaultWorkflowPermissions;
  std::optional<bool> canApprove = changed.CanApprovePullRequestReviews;
  if (!permissions || !canApprove) {
    nlohmann::json current;
    Error err = boundedHTTPError(client.Do("GET", path, std::nullopt, &current));
    if (err) {
      if (recordAccessError(result, op, err)) return Error();
      return Error::Wrap("fetching current workflow permissions: ", err);
    }
    if (!permissions) permissions = textMember(current, "default_workflow_permissions");
    if (!canApprove) canApprove = flagMember(current, "can_approve_pull_request_reviews");
  }
  nlohmann::json body = {{"can_approve_pull_request_reviews", *canApprove},
                         {"default_workflow_permissions", *permissions}};
  if (Error err = sendJSON(client, "PUT", path, body)) {
    if (recordAccessError(result, op, err)) return Error();
    return Error::Wrap("setting workflow permissions: ", err);
  }
  return Error();
}

Error applyWorkflowPermissions(RESTClient& client, ApplyResult& result, const std::string& owner,
                               const std::string& repo, const RepositorySettings& changed) {
  if (!changed.DefaultWorkflowPermissions && !changed.CanApprovePullRequestReviews) return Error();
  return putWorkflowPermissions(client, result, owner, repo, changed);
}

Error applyTopics(RESTClient& client, ApplyResult& result, const std::string& owner, const std::string& repo,
                  const RepositorySettings& changed) {
  if (!changed.Topics) return Error();
  nlohmann::json body = {{"names", nlohmann::json::array()}};
  for (const std::string& topic : *changed.Topics) body["names"].push_back(topic);
  if (Error err = sendJSON(client, "PUT", repoPath(owner, repo, "/topics"), body)) {
    if (recordAccessError(result, Op(OperationKind::kSetTopics), err)) return Error();
    return Error::Wrap("setting topics: ", err);
  }
  return Error();
}

nlohmann::json securityAndAnalysisBody(const RepositorySettings& changed) {
  nlohmann::json body = nlohmann::json::object();
  const std::optional<std::string>* fields[] = {&changed.SecretScanning, &changed.SecretScanningPushProtection,
                                                &changed.SecretScanningNonProviderPatterns};
  for (size_t i = 0; i < 3; i++) {
    if (*fields[i]) body[kSecretScanningKeys[i]] = {{"status", **fields[i]}};
  }
  return body;
}

}  // namespace

const std::set<std::string>& excludedSettingKeys() {
  static const std::set<std::string> keys = {
      "private_vulnerability_reporting_enabled",
      "vulnerability_alerts_enabled",
      "automated_security_fixes_enabled",
      "topics",
      "default_workflow_permissions",
      "can_approve_pull_request_reviews",
      "secret_scanning",
      "secret_scanning_push_protection",
      "secret_scanning_non_provider_patterns",
  };
  return keys;
}

nlohmann::json buildSettingsPayload(const RepositorySettings& changed) {
  nlohmann::json payload = nlohmann::json::object();
  for (const auto& field : model::RepositorySettingFields(&changed)) {
    if (!field.Set || excludedSettingKeys().count(field.YAMLKey) != 0) continue;
    if (const auto* text = field.TextValue(changed); text && *text) {
      payload[field.YAMLKey] = **text;
    } else if (const auto* flag = field.FlagValue(changed); flag && *flag) {
      payload[field.YAMLKey] = **flag;
    }
  }
  nlohmann::json security = securityAndAnalysisBody(changed);
  if (!security.empty()) payload["security_and_analysis"] = std::move(security);
  return payload;
}

Result<model::RepositorySettings> ReadRepoMetadata(RESTClient& client, const std::string& owner,
                                                   const std::string& repo) {
  nlohmann::json answer;
  if (Error err = client.Do("GET", repoPath(owner, repo), std::nullopt, &answer)) {
    return Error::Wrap("fetching repo metadata: ", boundedHTTPError(err));
  }
  RepositorySettings out;
  out.Description = textMember(answer, "description");
  out.Homepage = textMember(answer, "homepage");
  return out;
}

Result<RepoSettingsRead> ReadRepoSettings(RESTClient& client, const std::string& owner, const std::string& repo) {
  nlohmann::json answer;
  if (Error err = client.Do("GET", repoPath(owner, repo), std::nullopt, &answer)) {
    return Error::Wrap("fetching repo settings: ", boundedHTTPError(err));
  }
  RepoSettingsRead read;
  RepositorySettings& out = read.settings;
  applyRepositoryAnswer(answer, out);

  bool workflowRead = false;
  nlohmann::json workflow;
  Error err = boundedHTTPError(
      client.Do("GET", repoPath(owner, repo, "/actions/permissions/workflow"), std::nullopt, &workflow));
  if (!err) {
    out.DefaultWorkflowPermissions = textMember(workflow, "default_workflow_permissions");
    out.CanApprovePullRequestReviews = flagMember(workflow, "can_approve_pull_request_reviews");
    workflowRead = true;
  } else if (Error failed = collectAccessWarning(err, Op(OperationKind::kFetchWorkflowPermissions), read.warnings,
                                                 "fetching workflow permissions")) {
    return failed;
  }
  bool adminProven = workflowRead && answer.is_object() && answer.contains("permissions") &&
                     flagMember(answer["permissions"], "admin");

  const securityFeatureRead reads[] = {
      {"/private-vulnerability-reporting", OperationKind::kFetchPrivateVulnerabilityReporting, true, false},
      {"/vulnerability-alerts", OperationKind::kFetchVulnerabilityAlerts, false, true},
      {"/automated-security-fixes", OperationKind::kFetchAutomatedSecurityFixes, true, true},
  };
  std::optional<bool>* targets[] = {&out.PrivateVulnerabilityReportEnabled, &out.VulnerabilityAlertsEnabled,
                                    &out.AutomatedSecurityFixesEnabled};
  for (size_t i = 0; i < 3; i++) {
    auto value = readSecurityFeature(client, owner, repo, reads[i], adminProven);
    if (value.ok()) {
      *targets[i] = *value;
      continue;
    }
    Operation op = Op(reads[i].kind);
    if (Error failed = collectAccessWarning(value.error(), op, read.warnings, op.String())) return failed;
  }

  applySecurityAndAnalysis(answer, out, read.warnings);
  return read;
}

Result<ApplyResult> ApplyRepoSettings(RESTClient& client, const std::string& owner, const std::string& repo,
                                      const model::RepositorySettings& changed,
                                      const model::RepositorySettings& live) {
  ApplyResult result;
  nlohmann::json payload = buildSettingsPayload(changed);
  if (!payload.empty()) {
    if (Error err = sendJSON(client, "PATCH", repoPath(owner, repo), payload)) {
      if (!recordAccessError(result, Op(OperationKind::kPatchRepoSettings), err)) {
        return Error::Wrap("patching repo settings: ", err);
      }
    }
  }
  if (Error err = applyPrivateVulnerabilityReporting(client, result, owner, repo, changed)) return err;
  if (Error err = applyVulnerabilityAlertsAndFixes(client, result, owner, repo, changed, live)) return err;
  if (Error err = applyWorkflowPermissions(client, result, owner, repo, changed)) return err;
  if (Error err = applyTopics(client, result, owner, repo, changed)) return err;
  return result;
}

}  // namespace vestak::gh
