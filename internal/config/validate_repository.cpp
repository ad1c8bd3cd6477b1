/*
 * Checks parts of a decoded configuration for unknown keys, values outside fixed lists, broken
 * limits and duplicates, and words the message for the user. The functions share no mutable state
 * and do not call one another, so the caller picks which to run. A default Error means success and
 * tests false, which is what the `if (Error err = ...)` chains rely on. Inside a function the
 * order of checks decides which message comes back when several things are wrong, and the tests
 * pin that order.
 */
#include "internal/config/validate_repository.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/config/setting_values.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::config {

using platform::Quote;

namespace {

// The list is built on the first call and then kept, as C++ initialises a local static once even
// when threads race. The field table gets a null pointer because the key names are wanted here,
// not the values of a configuration. The three functions below work alike.
const std::vector<std::string>& repositoryKeys() {
  static const std::vector<std::string> keys = settingNames(model::RepositorySettingFields(nullptr));
  return keys;
}

const std::vector<std::string>& actionsKeys() {
  static const std::vector<std::string> keys = settingNames(model::ActionsSettingFields(nullptr));
  return keys;
}

const std::vector<std::string>& codeScanningKeys() {
  static const std::vector<std::string> keys = settingNames(model::CodeScanningSettingFields(nullptr));
  return keys;
}

const std::vector<std::string>& codeQualityKeys() {
  static const std::vector<std::string> keys = settingNames(model::CodeQualitySettingFields(nullptr));
  return keys;
}

// The order of entries shows in the error text: this list gives must be "read" or "write".
// Reordering a list therefore changes messages that the tests compare. Matching is exact, so
// "Enabled" does not pass for "enabled".
const std::vector<std::string> kWorkflowPermissions{"read", "write"};
const std::vector<std::string> kSecretScanningStates{"enabled", "disabled"};
const std::vector<std::string> kSquashTitles{"PR_TITLE", "COMMIT_OR_PR_TITLE"};
const std::vector<std::string> kSquashMessages{"PR_BODY", "COMMIT_MESSAGES", "BLANK"};
const std::vector<std::string> kMergeTitles{"PR_TITLE", "MERGE_MESSAGE"};
const std::vector<std::string> kMergeMessages{"PR_TITLE", "PR_BODY", "BLANK"};
const std::vector<std::string> kAllowedActions{"all", "local_only", "selected"};
// Taken from the model, so a policy added there is accepted here with no second edit.
const std::vector<std::string>& kApprovalPolicies = model::ForkPRContributorApprovalPolicies();
const std::vector<std::string> kSetupStates{"configured", "not-configured"};
const std::vector<std::string> kQuerySuites{"default", "extended"};
const std::vector<std::string> kThreatModels{"remote", "remote_and_local"};

// The topic limit counts bytes, while the label limits count characters. The messages for topics,
// label names and descriptions spell out 50 and 100, so a new limit needs new text too; the label
// count message formats its constant.
constexpr size_t kMaxTopicBytes = 50;
constexpr size_t kMaxLabels = 1000;
constexpr size_t kMaxLabelName = 50;
constexpr size_t kMaxLabelDescription = 100;

// The empty test must come first because t[0] is read next. The first byte may not be a hyphen,
// the later ones may: "9lives" and "go-tool" pass, "-cli" and "Go" fail on their first byte.
bool isTopic(std::string_view t) {
  if (t.empty()) return false;
  auto lowerAlnum = [](unsigned char c) { return (c >= 'a' && c <= 'z') || isASCIIDigit(c); };
  if (!lowerAlnum(static_cast<unsigned char>(t[0]))) return false;
  return allBytes(t, [&](unsigned char c) { return lowerAlnum(c) || c == '-'; });
}

}  // namespace

Error ValidatePaths(const Config& cfg) {
  if (cfg.Swatches.empty()) return Error();
  const std::vector<std::string> paths = swatch::Paths();
  // The set holds views into the strings of `paths`, so `paths` must stay alive and unchanged
  // while the set is in use.
  std::unordered_set<std::string_view> known(paths.begin(), paths.end());
  for (const auto& entry : cfg.Swatches) {
    if (!known.count(entry.Path)) {
      return Error::New("unrecognised swatch path " + Quote(entry.Path) +
                        " in config; valid paths: " + joinTexts(paths, ", "));
    }
  }
  return Error();
}

// Compares paths byte for byte and does not ask whether they are registered, so an unknown path
// listed twice is reported here as a duplicate. The views point into cfg, which outlives the set.
Error ValidateDuplicatePaths(const Config& cfg) {
  std::unordered_set<std::string_view> seen;
  for (const auto& entry : cfg.Swatches) {
    if (!seen.insert(entry.Path).second) {
      return Error::New("duplicate swatch path " + Quote(entry.Path) + " in config");
    }
  }
  return Error();
}

Error ValidateImmutableReleases(const Config& cfg) {
  if (!cfg.ImmutableReleases) return Error();
  return unrecognisedSettings("immutable_releases", cfg.ImmutableReleases->Extra, {"enabled"});
}

Error ValidateRepoSettings(const Config& cfg) {
  if (!cfg.Repository) return Error();
  return unrecognisedSettings("repository", cfg.Repository->Extra, repositoryKeys());
}

Error ValidateWorkflowPermissions(const Config& cfg) {
  if (!cfg.Repository) return Error();
  return validateEnum("default_workflow_permissions", cfg.Repository->DefaultWorkflowPermissions,
                      kWorkflowPermissions);
}

Error ValidateSecretScanning(const Config& cfg) {
  if (!cfg.Repository) return Error();
  const auto& r = *cfg.Repository;
  // The three settings are checked in a fixed order, so when two are wrong the first one here is
  // named.
  if (Error err = validateEnum("secret_scanning", r.SecretScanning, kSecretScanningStates)) return err;
  if (Error err = validateEnum("secret_scanning_push_protection", r.SecretScanningPushProtection,
                               kSecretScanningStates)) {
    return err;
  }
  return validateEnum("secret_scanning_non_provider_patterns", r.SecretScanningNonProviderPatterns,
                      kSecretScanningStates);
}

Error ValidateRepoStringSettings(const Config& cfg) {
  if (!cfg.Repository) return Error();
  const auto& r = *cfg.Repository;
  if (Error err = validateEnum("squash_merge_commit_title", r.SquashMergeCommitTitle, kSquashTitles)) return err;
  if (Error err = validateEnum("squash_merge_commit_message", r.SquashMergeCommitMessage, kSquashMessages)) {
    return err;
  }
  if (Error err = validateEnum("merge_commit_title", r.MergeCommitTitle, kMergeTitles)) return err;
  if (Error err = validateEnum("merge_commit_message", r.MergeCommitMessage, kMergeMessages)) return err;
  // Runs after the enumerations, so a bad merge_commit_title is reported before a tab in the
  // description. The loop covers text settings that other validators check as well, such as
  // secret_scanning_push_protection.
  for (const auto& field : model::RepositorySettingFields(&r)) {
    if (!field.Set) continue;
    const std::optional<std::string>* text = field.TextValue(r);
    // Two tests precede the read: the pointer is null for a field that is not text, and the
    // optional may be empty.
    if (text && *text && containsControl(**text)) {
      return Error::New("repository setting " + field.YAMLKey + " contains control characters");
    }
  }
  return Error();
}

Error ValidateActions(const Config& cfg) {
  if (!cfg.Actions) return Error();
  const auto& a = *cfg.Actions;
  if (Error err = unrecognisedSettings("actions", a.Extra, actionsKeys())) return err;
  if (a.ForkPRContributorApproval) {
    const auto& f = *a.ForkPRContributorApproval;
    if (Error err = unrecognisedSettings("actions.fork_pr_contributor_approval", f.Extra, {"approval_policy"})) {
      return err;
    }
    if (Error err = validateEnum("actions.fork_pr_contributor_approval.approval_policy", f.ApprovalPolicy,
                                 kApprovalPolicies)) {
      return err;
    }
  }
  if (a.ArtifactAndLogRetention) {
    const auto& r = *a.ArtifactAndLogRetention;
    if (Error err = unrecognisedSettings("actions.artifact_and_log_retention", r.Extra, {"days"})) return err;
    // Both ends are allowed: 1 and 90 pass, 0 and 91 fail. An undeclared value passes.
    if (r.Days && (*r.Days < 1 || *r.Days > 90)) {
      return Error::New("actions.artifact_and_log_retention.days must be between 1 and 90");
    }
  }
  if (Error err = validateEnum("allowed_actions", a.AllowedActions, kAllowedActions)) return err;
  // Presence counts, not content: `github_owned_allowed: false` and `patterns_allowed: []` both
  // count as declared and need the "selected" policy.
  bool selectedKeys = a.GitHubOwnedAllowed.has_value() || a.VerifiedAllowed.has_value() ||
                      a.PatternsAllowed.has_value();
  if (selectedKeys && !(a.AllowedActions && *a.AllowedActions == "selected")) {
    return Error::New(
        "github_owned_allowed, verified_allowed, and patterns_allowed require allowed_actions to be \"selected\"");
  }
  if (a.PatternsAllowed) {
    const auto& patterns = *a.PatternsAllowed;
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (containsControl(patterns[i])) {
        return Error::New(indexedLabel("patterns_allowed", i) + ": pattern " + Quote(patterns[i]) +
                          " contains control characters");
      }
    }
  }
  return Error();
}

// Covers the reverse of the rule in ValidateActions, which lets "selected" stand without its three
// keys because defaults may still supply them. Running this before the merge would refuse such a
// configuration too early.
Error ValidateCompleteActions(const Config& cfg) {
  if (!cfg.Actions) return Error();
  const auto& a = *cfg.Actions;
  if (!(a.AllowedActions && *a.AllowedActions == "selected")) return Error();
  if (!a.GitHubOwnedAllowed || !a.VerifiedAllowed || !a.PatternsAllowed) {
    return Error::New(
        "allowed_actions \"selected\" requires github_owned_allowed, verified_allowed, and patterns_allowed");
  }
  return Error();
}

Error ValidateCodeScanning(const Config& cfg) {
  if (!cfg.CodeScanning) return Error();
  const auto& c = *cfg.CodeScanning;
  if (Error err = unrecognisedSettings("code_scanning", c.Extra, codeScanningKeys())) return err;
  if (Error err = validateEnum("code_scanning.state", c.State, kSetupStates)) return err;
  if (Error err = validateEnum("code_scanning.query_suite", c.QuerySuite, kQuerySuites)) return err;
  if (Error err = validateEnum("code_scanning.threat_model", c.ThreatModel, kThreatModels)) return err;
  // validateMembers refuses both unknown and repeated languages and names the index, as in
  // code_scanning.languages[2] for the second "go" in [go, python, go].
  if (c.Languages) {
    return validateMembers("code_scanning.languages", "language", *c.Languages, CodeScanningLanguages());
  }
  return Error();
}

Error ValidateCodeQuality(const Config& cfg) {
  if (!cfg.CodeQuality) return Error();
  const auto& c = *cfg.CodeQuality;
  if (Error err = unrecognisedSettings("code_quality", c.Extra, codeQualityKeys())) return err;
  if (Error err = validateEnum("code_quality.state", c.State, kSetupStates)) return err;
  if (c.Languages) {
    // The language list differs from that of code scanning: "swift" is accepted there and refused
    // here.
    return validateMembers("code_quality.languages", "language", *c.Languages, CodeQualityLanguages());
  }
  return Error();
}

Error ValidateTopics(const Config& cfg) {
  if (!cfg.Repository || !cfg.Repository->Topics) return Error();
  std::unordered_set<std::string_view> seen;
  for (const std::string& topic : *cfg.Repository->Topics) {
    // Length comes before the pattern, so 51 capital letters are reported as too long. Bytes are
    // counted: 26 two-byte characters make 52 and fail here.
    if (topic.size() > kMaxTopicBytes) {
      return Error::New("topic " + Quote(topic) + " exceeds 50 characters");
    }
    if (!isTopic(topic)) {
      return Error::New("topic " + Quote(topic) +
                        " is invalid; must start with a lowercase letter or number and contain only lowercase "
                        "alphanumerics and hyphens");
    }
    if (!seen.insert(topic).second) return Error::New("duplicate topic " + Quote(topic) + " in config");
  }
  return Error();
}

Error ValidateLabels(const Config& cfg) {
  const auto& labels = cfg.Labels;
  if (labels.size() > kMaxLabels) {
    return Error::New("labels: " + std::to_string(labels.size()) + " entries exceed the maximum of " +
                      std::to_string(kMaxLabels));
  }
  // Owns its strings, unlike the sets above, because the lower-cased name is a temporary and a
  // view of it would dangle.
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < labels.size(); ++i) {
    const auto& l = labels[i];
    const std::string at = indexedLabel("label", i) + ": ";
    if (l.Name.empty()) return Error::New(at + "name must not be empty");
    // Counts code points, so 50 two-byte characters pass although they take 100 bytes.
    if (platform::RuneCount(l.Name) > kMaxLabelName) {
      return Error::New(at + "name " + Quote(l.Name) + " exceeds 50 characters");
    }
    if (containsControl(l.Name)) return Error::New(at + "name " + Quote(l.Name) + " contains control characters");
    if (l.Color.empty()) return Error::New(at + "color must not be empty");
    if (!isHexColour6(l.Color)) {
      return Error::New(at + "color " + Quote(l.Color) + " is not a valid 6-character hex colour (no # prefix)");
    }
    if (l.Description.empty()) return Error::New(at + "description must not be empty");
    if (platform::RuneCount(l.Description) > kMaxLabelDescription) {
      return Error::New(at + "description exceeds 100 characters");
    }
    if (containsControl(l.Description)) return Error::New(at + "description contains control characters");
    // Comes last, so a label that fails another check is reported for that first. "Bug" and "bUG"
    // both become "bug"; the later one is refused, with its own spelling in the message.
    if (!seen.insert(platform::ToLowerSimple(l.Name)).second) {
      return Error::New(at + "duplicate label name " + Quote(l.Name) + " (case-insensitive)");
    }
  }
  return Error();
}

}  // namespace vestak::config
