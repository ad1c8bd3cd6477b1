#include "internal/gh/repo_settings.hpp"

#include <memory>
#include <optional>

#include "internal/gh/errors.hpp"
#include "internal/gh/json_members.hpp"

namespace vestak::gh {

namespace {

using model::RepositorySettings;

const char* kSecretScanningKeys[] = {"secret_scanning", "secret_scanning_push_protection",
                                     "secret_scanning_non_provider_patterns"};

std::string repoPath(const std::string& owner, const std::string& repo, std::string_view rest = "") {
  return RepoPath(owner, repo, rest);
}

/// Fills the 17 plain keys and the topics from the repository answer; a
/// mismatch stays in the reader.
void applyRepositoryAnswer(MemberReader& answer, RepositorySettings& out) {
  for (const auto& field : model::RepositorySettingFields(nullptr)) {
    const std::string& key = field.YAMLKey;
    if (excludedSettingKeys().count(key) != 0) continue;
    if (auto* text = field.GetMutable<std::optional<std::string>>(out)) {
      *text = answer.Text(key.c_str());
    } else if (auto* flag = field.GetMutable<std::optional<bool>>(out)) {
      *flag = answer.Flag(key.c_str());
    }
  }
  out.Topics = answer.TextList("topics");
}

/// The secret scanning statuses of `security_and_analysis` (absent or null:
/// nullptr), each member an object with a text `status`.
Error readSecurityAndAnalysis(const nlohmann::json* analysis, std::optional<std::string> (&statuses)[3]) {
  if (!analysis) return Error();
  MemberReader members(*analysis, "security_and_analysis");
  for (size_t i = 0; i < 3; i++) {
    const nlohmann::json* member = members.Object(kSecretScanningKeys[i]);
    if (!member) continue;
    MemberReader status(*member, std::string("security_and_analysis.") + kSecretScanningKeys[i]);
    statuses[i] = status.Text("status");
    if (status.err()) return status.err();
  }
  return members.err();
}

/// Sets the secret scanning keys from `security_and_analysis`, or adds the
/// warning that the object is absent (the token lacks admin access).
void applySecurityAndAnalysis(const nlohmann::json* analysis, const std::optional<std::string> (&statuses)[3],
                              RepositorySettings& out, std::vector<Error>& warnings) {
  if (!analysis) {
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
    if (statuses[i]) *fields[i] = statuses[i];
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
    MemberReader members(current, "workflow permissions");
    if (!permissions) permissions = members.Text("default_workflow_permissions");
    if (!canApprove) canApprove = members.Flag("can_approve_pull_request_reviews");
    if (members.err()) return Error::Wrap("fetching current workflow permissions: ", members.err());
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
  MemberReader members(answer, "repository");
  RepositorySettings out;
  out.Description = members.Text("description");
  out.Homepage = members.Text("homepage");
  if (members.err()) return Error::Wrap("fetching repo metadata: ", members.err());
  return out;
}

Result<RepoSettingsRead> ReadRepoSettings(RESTClient& client, const std::string& owner, const std::string& repo) {
  nlohmann::json answer;
  if (Error err = client.Do("GET", repoPath(owner, repo), std::nullopt, &answer)) {
    return Error::Wrap("fetching repo settings: ", boundedHTTPError(err));
  }
  RepoSettingsRead read;
  RepositorySettings& out = read.settings;
  MemberReader members(answer, "repository");
  applyRepositoryAnswer(members, out);
  bool admin = false;
  if (const nlohmann::json* permissions = members.Object("permissions")) {
    MemberReader flags(*permissions, "repository permissions");
    admin = flags.Flag("admin");
    if (flags.err()) return Error::Wrap("fetching repo settings: ", flags.err());
  }
  const nlohmann::json* analysis = members.Object("security_and_analysis");
  if (members.err()) return Error::Wrap("fetching repo settings: ", members.err());
  std::optional<std::string> statuses[3];
  if (Error err = readSecurityAndAnalysis(analysis, statuses)) {
    return Error::Wrap("fetching repo settings: ", err);
  }

  bool workflowRead = false;
  nlohmann::json workflow;
  Error err = boundedHTTPError(
      client.Do("GET", repoPath(owner, repo, "/actions/permissions/workflow"), std::nullopt, &workflow));
  if (!err) {
    MemberReader flags(workflow, "workflow permissions");
    out.DefaultWorkflowPermissions = flags.Text("default_workflow_permissions");
    out.CanApprovePullRequestReviews = flags.Flag("can_approve_pull_request_reviews");
    if (flags.err()) return Error::Wrap("fetching workflow permissions: ", flags.err());
    workflowRead = true;
  } else if (Error failed = collectAccessWarning(err, Op(OperationKind::kFetchWorkflowPermissions), read.warnings,
                                                 "fetching workflow permissions")) {
    return failed;
  }
  bool adminProven = workflowRead && admin;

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

  applySecurityAndAnalysis(analysis, statuses, out, read.warnings);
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
