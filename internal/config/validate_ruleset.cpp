/*
 * Checks the ruleset section of a decoded config in two independent passes and also produces
 * advisory warnings. ValidateRuleset walks the section from the top down and judges only values
 * that are written, while ValidateCompleteRuleset asks whether the required parts are present and
 * leaves their values alone. Both return at the first error, so the order of the calls decides
 * which message a user sees. Nothing is kept between calls: the sets used to find duplicates live
 * for one list only. RulesetMergeMethodWarnings reads the ruleset together with the repository
 * switches and returns text instead of an error.
 */
#include "internal/config/validate_ruleset.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/config/setting_values.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::config {

using platform::Quote;

namespace {

// Compared with whole exclude entries, case-sensitively, so a longer pattern that merely contains
// one of these tokens is not matched.
const std::vector<std::string> kIncludeOnlyTokens{"~DEFAULT_BRANCH", "~ALL"};
// Serves the status check and code scanning groups, which have the same two outer keys. The pull
// request group takes its list from the model instead.
const std::vector<std::string> kRuleGroupKeys{"enabled", "parameters"};

// Inclusive upper bound: 10 passes and 11 is rejected.
constexpr int64_t kMaxReviewCount = 10;

// The evaluate test has to run before the enum check, which would otherwise answer with the
// general list of allowed values and lose the explanation. An absent value is no error here;
// ValidateCompleteRuleset is what demands one.
Error validateRulesetEnforcement(const std::optional<std::string>& enforcement) {
  if (enforcement && *enforcement == "evaluate") {
    return Error::New("invalid ruleset.enforcement " + Quote(*enforcement) +
                      "; evaluate is available only on GitHub Enterprise");
  }
  return validateEnum("ruleset.enforcement", enforcement, RulesetEnforcements());
}

// Checks each actor fully before moving to the next, so an error in entry 0 hides those in entry
// 1. An absent list and an empty list both pass; only the completeness pass tells them apart.
Error validateBypassActors(const std::optional<std::vector<model::RulesetBypassActor>>& actors) {
  if (!actors) return Error();
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < actors->size(); ++i) {
    const auto& a = (*actors)[i];
    const std::string label = indexedLabel("ruleset.bypass_actors", i);
    if (Error err = unrecognisedSettings(label, a.Extra, model::RulesetBypassActorKeys())) return err;
    // The presence tests for actor_type and bypass_mode must stay ahead of the code below, which
    // dereferences both optionals.
    if (!a.ActorType) return Error::New(label + ": actor_type must not be empty");
    if (Error err = validateEnum(label + ".actor_type", a.ActorType, RulesetActorTypes())) return err;
    if (!a.BypassMode) return Error::New(label + ": bypass_mode must not be empty");
    if (Error err = validateEnum(label + ".bypass_mode", a.BypassMode, RulesetBypassModes())) return err;
    // The identity leaves out bypass_mode, so one actor listed with two modes counts as a
    // duplicate. RepositoryRole 5 and Team 5 stay distinct because the type is part of the key.
    std::string identity;
    if (*a.ActorType == "DeployKey") {
      if (a.ActorID) return Error::New(label + ": actor_id must be absent for a DeployKey actor");
      if (*a.BypassMode == "pull_request") {
        return Error::New(label + ": bypass_mode " + Quote(*a.BypassMode) + " is not valid for a DeployKey actor");
      }
      // With no id to tell them apart, all DeployKey entries share this identity, so a list can
      // hold at most one.
      identity = "DeployKey";
    } else {
      if (!a.ActorID) return Error::New(label + ": actor_id is required for a " + *a.ActorType + " actor");
      // The sign is kept in the text: ids -5 and 5 give User:-5 and User:5, which do not collide.
      identity = *a.ActorType + ":" + std::to_string(*a.ActorID);
    }
    if (!seen.insert(identity).second) return Error::New(label + ": duplicate bypass actor " + identity);
  }
  return Error();
}

// Shared by include and exclude, with the label choosing the name used in messages. An empty list
// passes, since only include has a minimum length and its caller checks that.
Error validateRefPatterns(std::string_view label, const std::optional<std::vector<std::string>>& list) {
  if (!list) return Error();
  // The views point into the strings of the list, which must not change while this set is alive.
  std::unordered_set<std::string_view> seen;
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string& p = (*list)[i];
    const std::string entry = indexedLabel(label, i);
    if (p.empty()) return Error::New(entry + ": pattern must not be empty");
    if (containsControl(p)) return Error::New(entry + ": pattern " + Quote(p) + " contains control characters");
    // The later entry is the one reported: for a, b, a the error names index 2.
    if (!seen.insert(p).second) return Error::New(entry + ": duplicate pattern " + Quote(p));
  }
  return Error();
}

// Runs after both lists have passed validateRefPatterns. The token is printed without quoting
// because it can only be one of the fixed texts it was compared with.
Error rejectIncludeTokens(const std::optional<std::vector<std::string>>& exclude) {
  if (!exclude) return Error();
  for (size_t i = 0; i < exclude->size(); ++i) {
    const std::string& p = (*exclude)[i];
    if (std::find(kIncludeOnlyTokens.begin(), kIncludeOnlyTokens.end(), p) != kIncludeOnlyTokens.end()) {
      return Error::New(indexedLabel("ruleset.conditions.ref_name.exclude", i) + ": " + p +
                        " is valid in include only");
    }
  }
  return Error();
}

Error validateRulesetConditions(const std::optional<model::RulesetConditions>& conditions) {
  if (!conditions) return Error();
  if (Error err = unrecognisedSettings("ruleset.conditions", conditions->Extra, model::RulesetConditionsKeys())) {
    return err;
  }
  if (!conditions->RefName) return Error();
  const auto& ref = *conditions->RefName;
  if (Error err = unrecognisedSettings("ruleset.conditions.ref_name", ref.Extra, model::RulesetRefNameKeys())) {
    return err;
  }
  // A written but empty include is an error, while an absent one passes here. An empty exclude is
  // accepted.
  if (ref.Include && ref.Include->empty()) {
    return Error::New("ruleset.conditions.ref_name.include must contain at least one entry");
  }
  if (Error err = validateRefPatterns("ruleset.conditions.ref_name.include", ref.Include)) return err;
  if (Error err = validateRefPatterns("ruleset.conditions.ref_name.exclude", ref.Exclude)) return err;
  return rejectIncludeTokens(ref.Exclude);
}

// Common tail of the status check and code scanning loops. The caller owns the set and must pass
// the same one for the whole list, or duplicates go unnoticed. A value enters the set only after
// its key, emptiness and control character checks succeed. Map is a template parameter so that the
// type of the extra settings need not be named.
template <class Map>
Error validateListEntry(const std::string& label, const Map& extra, const std::vector<std::string>& keys,
                        std::string_view noun, std::unordered_set<std::string>& seen, const std::string& value) {
  if (Error err = unrecognisedSettings(label, extra, keys)) return err;
  if (value.empty()) return Error::New(label + ": " + std::string(noun) + " must not be empty");
  if (containsControl(value)) {
    return Error::New(label + ": " + std::string(noun) + " " + Quote(value) + " contains control characters");
  }
  if (!seen.insert(value).second) return Error::New(label + ": duplicate " + std::string(noun) + " " + Quote(value));
  return Error();
}

// Looks at the parameters whether or not the group is enabled, so a bad value in a disabled group
// is still reported.
Error validateRulesetPullRequest(const std::optional<model::RulesetPullRequest>& pr) {
  if (!pr) return Error();
  if (Error err = unrecognisedSettings("ruleset.rules.pull_request", pr->Extra, model::RulesetPullRequestKeys())) {
    return err;
  }
  if (!pr->Parameters) return Error();
  const auto& p = *pr->Parameters;
  if (Error err = unrecognisedSettings("ruleset.rules.pull_request.parameters", p.Extra,
                                       model::RulesetPullRequestParametersKeys())) {
    return err;
  }
  if (p.RequiredApprovingReviewCount &&
      (*p.RequiredApprovingReviewCount < 0 || *p.RequiredApprovingReviewCount > kMaxReviewCount)) {
    return Error::New("ruleset.rules.pull_request.parameters.required_approving_review_count must be between 0 and " +
                      std::to_string(kMaxReviewCount) + ", got " + std::to_string(*p.RequiredApprovingReviewCount));
  }
  if (p.AllowedMergeMethods) {
    // Leaving the list out is allowed here, but writing it with no methods is not.
    if (p.AllowedMergeMethods->empty()) {
      return Error::New("ruleset.rules.pull_request.parameters.allowed_merge_methods must contain at least one method");
    }
    return validateMembers("ruleset.rules.pull_request.parameters.allowed_merge_methods", "method",
                           *p.AllowedMergeMethods, RulesetMergeMethods());
  }
  return Error();
}

// Ties two rules together, and applies only when linear history and the pull request group are
// both explicitly true and a methods list is written. One suitable method is enough: merge with
// rebase passes, merge alone fails.
Error validateLinearHistoryMergeMethods(const model::RulesetRules& rules) {
  if (!(rules.RequiredLinearHistory && *rules.RequiredLinearHistory)) return Error();
  if (!rules.PullRequest || !(rules.PullRequest->Enabled && *rules.PullRequest->Enabled)) return Error();
  if (!rules.PullRequest->Parameters || !rules.PullRequest->Parameters->AllowedMergeMethods) return Error();
  const auto& methods = *rules.PullRequest->Parameters->AllowedMergeMethods;
  bool linear = std::find(methods.begin(), methods.end(), "squash") != methods.end() ||
                std::find(methods.begin(), methods.end(), "rebase") != methods.end();
  if (linear) return Error();
  return Error::New(
      "ruleset.rules.required_linear_history requires pull_request.parameters.allowed_merge_methods to include "
      "squash or rebase");
}

Error validateRulesetStatusChecks(const std::optional<model::RulesetStatusChecks>& sc) {
  if (!sc) return Error();
  if (Error err = unrecognisedSettings("ruleset.rules.required_status_checks", sc->Extra, kRuleGroupKeys)) {
    return err;
  }
  if (!sc->Parameters) return Error();
  const auto& p = *sc->Parameters;
  if (Error err = unrecognisedSettings("ruleset.rules.required_status_checks.parameters", p.Extra,
                                       model::RulesetStatusChecksParametersKeys())) {
    return err;
  }
  if (!p.RequiredStatusChecks) return Error();
  // Keyed by context alone, so the context build with integration 1 and again with integration 2
  // is a duplicate.
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < p.RequiredStatusChecks->size(); ++i) {
    const auto& check = (*p.RequiredStatusChecks)[i];
    const std::string label = indexedLabel("ruleset.rules.required_status_checks.parameters.required_status_checks", i);
    // Tested before the shared entry checks, so an entry with id 0 and an empty context is
    // reported for its id.
    if (check.IntegrationID && *check.IntegrationID <= 0) {
      return Error::New(label + ": integration_id must be positive, got " + std::to_string(*check.IntegrationID));
    }
    if (Error err = validateListEntry(label, check.Extra, model::RulesetStatusCheckKeys(), "context", seen,
                                      check.Context)) {
      return err;
    }
  }
  return Error();
}

Error validateRulesetCodeScanning(const std::optional<model::RulesetCodeScanning>& cs) {
  if (!cs) return Error();
  if (Error err = unrecognisedSettings("ruleset.rules.code_scanning", cs->Extra, kRuleGroupKeys)) return err;
  if (!cs->Parameters) return Error();
  const auto& p = *cs->Parameters;
  if (Error err = unrecognisedSettings("ruleset.rules.code_scanning.parameters", p.Extra,
                                       model::RulesetCodeScanningParametersKeys())) {
    return err;
  }
  if (!p.CodeScanningTools) return Error();
  // Keyed by tool name alone; two entries for one tool clash even when their thresholds differ.
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < p.CodeScanningTools->size(); ++i) {
    const auto& tool = (*p.CodeScanningTools)[i];
    const std::string label = indexedLabel("ruleset.rules.code_scanning.parameters.code_scanning_tools", i);
    // Both thresholds are checked before the tool name and before unknown keys, which fixes the
    // message for an entry with several mistakes.
    if (Error err = validateEnum(label + ".alerts_threshold", tool.AlertsThreshold, RulesetAlertsThresholds())) {
      return err;
    }
    if (Error err = validateEnum(label + ".security_alerts_threshold", tool.SecurityAlertsThreshold,
                                 RulesetSecurityAlertsThresholds())) {
      return err;
    }
    if (Error err = validateListEntry(label, tool.Extra, model::RulesetCodeScanningToolKeys(), "tool", seen,
                                      tool.Tool)) {
      return err;
    }
  }
  return Error();
}

Error validateRulesetRules(const std::optional<model::RulesetRules>& rules) {
  if (!rules) return Error();
  if (Error err = unrecognisedSettings("ruleset.rules", rules->Extra, model::RulesetRulesKeys())) return err;
  if (Error err = validateRulesetPullRequest(rules->PullRequest)) return err;
  // Follows the pull request check so that an unknown or empty methods list gets its own message
  // before the two rules are compared.
  if (Error err = validateLinearHistoryMergeMethods(*rules)) return err;
  if (Error err = validateRulesetStatusChecks(rules->RequiredStatusChecks)) return err;
  return validateRulesetCodeScanning(rules->CodeScanning);
}

Error validateCompleteBooleanRules(const model::RulesetRules& rules) {
  // Pointers to the optionals keep absent apart from false: a rule written as false counts as
  // present. The array order decides which missing rule is named, so creation is reported before
  // update when both are absent.
  const std::pair<const char*, const std::optional<bool>*> flags[] = {
      {"creation", &rules.Creation},
      {"update", &rules.Update},
      {"deletion", &rules.Deletion},
      {"required_linear_history", &rules.RequiredLinearHistory},
      {"required_signatures", &rules.RequiredSignatures},
      {"non_fast_forward", &rules.NonFastForward},
  };
  for (const auto& [key, flag] : flags) {
    if (!flag->has_value()) return Error::New(std::string("ruleset.rules requires ") + key);
  }
  return Error();
}

// These are char arrays, so they are wrapped in std::string before text is appended; two literals
// cannot be joined with a plus sign.
const char kPullRequestGroup[] = "ruleset.rules.pull_request";
const char kStatusChecksGroup[] = "ruleset.rules.required_status_checks";
const char kCodeScanningGroup[] = "ruleset.rules.code_scanning";

// Lists all the keys of the group, not just the missing ones.
Error requiresEveryParameter(std::string_view group, const std::vector<std::string>& keys) {
  return Error::New(std::string(group) + " requires every parameter when enabled: " + joinTexts(keys, ", "));
}

Error validateCompletePullRequest(const std::optional<model::RulesetPullRequest>& pr) {
  // Tests whether enabled is written, while the next line tests its value. A group written as
  // disabled is complete without parameters.
  if (!pr || !pr->Enabled) return Error::New(std::string(kPullRequestGroup) + " requires enabled");
  if (!*pr->Enabled) return Error();
  const auto& p = pr->Parameters;
  // The leading test of p guards the member accesses after it. The members are tested for
  // presence, so a count of 0 or a flag set to false satisfies them.
  bool complete = p && p->RequiredApprovingReviewCount && p->DismissStaleReviewsOnPush &&
                  p->RequireCodeOwnerReview && p->RequireLastPushApproval && p->RequiredReviewThreadResolution &&
                  p->RequireExtraApprovalForUnattributedChanges && p->AllowedMergeMethods;
  if (!complete) return requiresEveryParameter(kPullRequestGroup, model::RulesetPullRequestParametersKeys());
  return Error();
}

Error validateCompleteStatusChecks(const std::optional<model::RulesetStatusChecks>& sc) {
  if (!sc || !sc->Enabled) return Error::New(std::string(kStatusChecksGroup) + " requires enabled");
  if (!*sc->Enabled) return Error();
  const auto& p = sc->Parameters;
  // An empty list of checks counts as present, unlike the tools list of code scanning.
  bool complete = p && p->StrictRequiredStatusChecksPolicy && p->DoNotEnforceOnCreate && p->RequiredStatusChecks;
  if (!complete) return requiresEveryParameter(kStatusChecksGroup, model::RulesetStatusChecksParametersKeys());
  return Error();
}

Error validateCompleteCodeScanning(const std::optional<model::RulesetCodeScanning>& cs) {
  if (!cs || !cs->Enabled) return Error::New(std::string(kCodeScanningGroup) + " requires enabled");
  if (!*cs->Enabled) return Error();
  const auto& p = cs->Parameters;
  // Presence is not enough for this group: an enabled one needs at least one tool.
  if (!p || !p->CodeScanningTools || p->CodeScanningTools->empty()) {
    return Error::New(std::string(kCodeScanningGroup) +
                      " requires at least one entry in parameters.code_scanning_tools when enabled");
  }
  return Error();
}

}  // namespace

// The structure goes first and the rules last. Absent parts are skipped by the helpers, which
// makes this usable on a partly written section.
Error ValidateRuleset(const Config& cfg) {
  if (!cfg.Ruleset) return Error();
  const auto& r = *cfg.Ruleset;
  if (Error err = unrecognisedSettings("ruleset", r.Extra, model::RulesetSettingsKeys())) return err;
  if (Error err = validateRulesetEnforcement(r.Enforcement)) return err;
  if (Error err = validateBypassActors(r.BypassActors)) return err;
  if (Error err = validateRulesetConditions(r.Conditions)) return err;
  return validateRulesetRules(r.Rules);
}

// Tests presence and the enabled switches, not allowed values or duplicates, so it does not
// replace ValidateRuleset.
Error ValidateCompleteRuleset(const Config& cfg) {
  if (!cfg.Ruleset) return Error();
  const auto& r = *cfg.Ruleset;
  if (!r.Enforcement) return Error::New("ruleset requires enforcement");
  if (!r.BypassActors) return Error::New("ruleset requires bypass_actors");
  // The chain stops at the first absent level, and its success is what makes the direct access to
  // RefName below valid.
  if (!r.Conditions || !r.Conditions->RefName || !r.Conditions->RefName->Include) {
    return Error::New("ruleset requires conditions.ref_name.include");
  }
  if (!r.Conditions->RefName->Exclude) return Error::New("ruleset requires conditions.ref_name.exclude");
  if (!r.Rules) return Error::New("ruleset requires rules");
  if (Error err = validateCompleteBooleanRules(*r.Rules)) return err;
  if (Error err = validateCompletePullRequest(r.Rules->PullRequest)) return err;
  if (Error err = validateCompleteStatusChecks(r.Rules->RequiredStatusChecks)) return err;
  return validateCompleteCodeScanning(r.Rules->CodeScanning);
}

// Ignores whether the pull request group is enabled, so a disabled group still yields warnings.
std::vector<std::string> RulesetMergeMethodWarnings(const Config& cfg) {
  std::vector<std::string> lines;
  if (!cfg.Ruleset || !cfg.Repository || !cfg.Ruleset->Rules || !cfg.Ruleset->Rules->PullRequest ||
      !cfg.Ruleset->Rules->PullRequest->Parameters ||
      !cfg.Ruleset->Rules->PullRequest->Parameters->AllowedMergeMethods) {
    return lines;
  }
  const auto& repo = *cfg.Repository;
  for (const std::string& method : *cfg.Ruleset->Rules->PullRequest->Parameters->AllowedMergeMethods) {
    // Points at the repository's optional so that an absent switch can be told from false.
    const std::optional<bool>* setting = nullptr;
    const char* key = nullptr;
    if (method == "merge") {
      setting = &repo.AllowMergeCommit;
      key = "allow_merge_commit";
    } else if (method == "squash") {
      setting = &repo.AllowSquashMerge;
      key = "allow_squash_merge";
    } else if (method == "rebase") {
      setting = &repo.AllowRebaseMerge;
      key = "allow_rebase_merge";
    } else {
      // Skipping other names guarantees that setting and key are non-null below.
      continue;
    }
    // The first star reaches the optional and the second its bool, hence the has_value test before
    // it. An absent switch gives no warning.
    if (setting->has_value() && !**setting) {
      lines.push_back("warning: ruleset allows " + method + " merging but repository." + key + " is false");
    }
  }
  return lines;
}

}  // namespace vestak::config
