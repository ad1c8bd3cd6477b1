/*
 * Compares the declared branch ruleset with the live one and applies the declared one through
 * processSetup. compareRuleset walks the record from enforcement down to the single rules, handing
 * each declared value and its live counterpart to one resultComparer, which collects the rows.
 * Lists of records are first turned into texts so that they can be compared as sets.
 * ProcessRuleset supplies the comparison, the live read and the write, and the read passes the
 * ruleset's id on to the write.
 */
#include "internal/settings/ruleset_stage.hpp"

#include <fmt/format.h>

#include "internal/gh/ruleset.hpp"
#include "internal/settings/setting_rows.hpp"
#include "internal/settings/setup_driver.hpp"

namespace vestak::settings {

namespace {

using namespace model;

/// A flag that is present and true.
bool isTrue(const std::optional<bool>& flag) { return flag.value_or(false); }

/// Each item as text; an absent list stays absent.
template <class Item, class Text>
std::optional<std::vector<std::string>> texts(const std::optional<std::vector<Item>>& items, Text text) {
  // Absent and empty stay distinct: an absent list gives no value, an empty list gives an empty
  // one.
  if (!items) return std::nullopt;
  std::vector<std::string> out;
  for (const Item& item : *items) out.push_back(text(item));
  return out;
}

// Joins the parts that are present with single spaces: type Team, id 5 and mode always give "Team
// 5 (always)", and without the id "Team (always)".
std::optional<std::vector<std::string>> actorTexts(const std::optional<std::vector<RulesetBypassActor>>& actors) {
  return texts(actors, [](const RulesetBypassActor& a) {
    std::vector<std::string> parts;
    if (a.ActorType) parts.push_back(*a.ActorType);
    if (a.ActorID) parts.push_back(std::to_string(*a.ActorID));
    if (a.BypassMode) parts.push_back("(" + *a.BypassMode + ")");
    return fmt::format("{}", fmt::join(parts, " "));
  });
}

// The integration id is part of the text, so "build (7)" and plain "build" are different checks in
// the comparison.
std::optional<std::vector<std::string>> checkTexts(const std::optional<std::vector<RulesetStatusCheck>>& checks) {
  return texts(checks, [](const RulesetStatusCheck& c) {
    return c.IntegrationID ? fmt::format("{} ({})", c.Context, *c.IntegrationID) : c.Context;
  });
}

// Both thresholds are part of the text, so changing either one makes the tool a different item in
// the set.
std::optional<std::vector<std::string>> toolTexts(const std::optional<std::vector<RulesetCodeScanningTool>>& tools) {
  return texts(tools, [](const RulesetCodeScanningTool& t) {
    return fmt::format("{} ({}, {})", t.Tool, t.AlertsThreshold, t.SecurityAlertsThreshold);
  });
}

/// The live part of an optional record, or an empty one.
template <class T, class Part>
Part partOf(const std::optional<T>& record, std::optional<Part> T::*member) {
  // Either level may be absent. The default Part has the same shape as a real one, so callers can
  // read its fields without checking whether the live record exists.
  if (!record || !(*record.*member)) return Part{};
  return *(*record.*member);
}

void compareRefName(resultComparer& rows, const std::optional<RulesetRefName>& declared, const RulesetRefName& live) {
  if (!declared) return;
  rows.set("conditions.ref_name.include", declared->Include, live.Include);
  rows.set("conditions.ref_name.exclude", declared->Exclude, live.Exclude);
}

// The rule's own enabled row comes first. Parameters are compared only when the declaration turns
// the rule on, so a rule declared off gives no parameter rows even if it lists some.
void comparePullRequest(resultComparer& rows, const std::optional<RulesetPullRequest>& declared,
                        const std::optional<RulesetPullRequest>& live) {
  if (!declared) return;
  // A missing live rule is passed on as an absent flag, which keeps it distinct from one that is
  // present and disabled.
  rows.enabled("rules.pull_request", declared->Enabled, live ? live->Enabled : std::nullopt);
  if (!isTrue(declared->Enabled) || !declared->Parameters) return;
  const RulesetPullRequestParameters& d = *declared->Parameters;
  const RulesetPullRequestParameters l = partOf(live, &RulesetPullRequest::Parameters);
  const std::string p = "rules.pull_request.parameters.";
  rows.count(p + "required_approving_review_count", d.RequiredApprovingReviewCount, l.RequiredApprovingReviewCount);
  rows.boolean(p + "dismiss_stale_reviews_on_push", d.DismissStaleReviewsOnPush, l.DismissStaleReviewsOnPush);
  rows.boolean(p + "require_code_owner_review", d.RequireCodeOwnerReview, l.RequireCodeOwnerReview);
  rows.boolean(p + "require_last_push_approval", d.RequireLastPushApproval, l.RequireLastPushApproval);
  rows.boolean(p + "required_review_thread_resolution", d.RequiredReviewThreadResolution,
               l.RequiredReviewThreadResolution);
  rows.boolean(p + "require_extra_approval_for_unattributed_changes", d.RequireExtraApprovalForUnattributedChanges,
               l.RequireExtraApprovalForUnattributedChanges);
  rows.set(p + "allowed_merge_methods", d.AllowedMergeMethods, l.AllowedMergeMethods);
}

// Follows the same pattern as the pull request rule: the enabled row first, then parameters only
// for a rule declared on.
void compareStatusChecks(resultComparer& rows, const std::optional<RulesetStatusChecks>& declared,
                         const std::optional<RulesetStatusChecks>& live) {
  if (!declared) return;
  rows.enabled("rules.required_status_checks", declared->Enabled, live ? live->Enabled : std::nullopt);
  if (!isTrue(declared->Enabled) || !declared->Parameters) return;
  const RulesetStatusChecksParameters& d = *declared->Parameters;
  const RulesetStatusChecksParameters l = partOf(live, &RulesetStatusChecks::Parameters);
  const std::string p = "rules.required_status_checks.parameters.";
  rows.boolean(p + "strict_required_status_checks_policy", d.StrictRequiredStatusChecksPolicy,
               l.StrictRequiredStatusChecksPolicy);
  rows.boolean(p + "do_not_enforce_on_create", d.DoNotEnforceOnCreate, l.DoNotEnforceOnCreate);
  // Both sides go through checkTexts, so they are compared in the same text form.
  rows.set(p + "required_status_checks", checkTexts(d.RequiredStatusChecks), checkTexts(l.RequiredStatusChecks));
}

void compareRulesetCodeScanning(resultComparer& rows, const std::optional<RulesetCodeScanning>& declared,
                                const std::optional<RulesetCodeScanning>& live) {
  if (!declared) return;
  rows.enabled("rules.code_scanning", declared->Enabled, live ? live->Enabled : std::nullopt);
  // The tool list is the only parameter compared here, so its absence ends the comparison as well.
  if (!isTrue(declared->Enabled) || !declared->Parameters || !declared->Parameters->CodeScanningTools) return;
  const RulesetCodeScanningParameters l = partOf(live, &RulesetCodeScanning::Parameters);
  rows.set("rules.code_scanning.parameters.code_scanning_tools", toolTexts(declared->Parameters->CodeScanningTools),
           toolTexts(l.CodeScanningTools));
}

// The first six rules are plain flags. The last three have parameters of their own, and their
// helpers return at once when the rule is not declared.
void compareRules(resultComparer& rows, const RulesetRules& declared, const RulesetRules& live) {
  rows.boolean("rules.creation", declared.Creation, live.Creation);
  rows.boolean("rules.update", declared.Update, live.Update);
  rows.boolean("rules.deletion", declared.Deletion, live.Deletion);
  rows.boolean("rules.required_linear_history", declared.RequiredLinearHistory, live.RequiredLinearHistory);
  rows.boolean("rules.required_signatures", declared.RequiredSignatures, live.RequiredSignatures);
  rows.boolean("rules.non_fast_forward", declared.NonFastForward, live.NonFastForward);
  comparePullRequest(rows, declared.PullRequest, live.PullRequest);
  compareStatusChecks(rows, declared.RequiredStatusChecks, live.RequiredStatusChecks);
  compareRulesetCodeScanning(rows, declared.CodeScanning, live.CodeScanning);
}

}  // namespace

std::vector<stage::RepoSettingResult> compareRuleset(const RulesetSettings& declared, const RulesetSettings* live) {
  // A null live ruleset is compared as a default-constructed one. This object must outlive l,
  // which may refer to it.
  const RulesetSettings none;
  const RulesetSettings& l = live ? *live : none;
  resultComparer rows("ruleset");
  rows.str("enforcement", declared.Enforcement, l.Enforcement);
  if (declared.BypassActors) rows.set("bypass_actors", actorTexts(declared.BypassActors), actorTexts(l.BypassActors));
  if (declared.Conditions) {
    compareRefName(rows, declared.Conditions->RefName, partOf(l.Conditions, &RulesetConditions::RefName));
  }
  // Live rules may be absent even when a live ruleset exists; an empty record then takes their
  // place for the length of this call.
  if (declared.Rules) compareRules(rows, *declared.Rules, l.Rules.value_or(RulesetRules{}));
  return rows.take();
}

stage::RowsResult<stage::RepoSettingResult> ProcessRuleset(const config::Config* cfg, stage::ApplyMode mode,
                                                           const stage::RepoTarget& target) {
  // A missing repository context ends the stage silently here, without the notice that the general
  // settings stage prints.
  if (!cfg || !cfg->Ruleset || !target.Found) return {};
  const RulesetSettings& declared = *cfg->Ruleset;
  // Shared by the two lambdas through their reference captures: the read stores the id and the
  // write uses it, so the read has to run first. Until then it is 0.
  int64_t id = 0;
  // The rows passed first are compared against no live ruleset at all and need no request.
  return processSetup(
      compareRuleset(declared, nullptr), mode,
      [&]() -> Result<std::vector<stage::RepoSettingResult>> {
        auto live = gh::ReadVestakRuleset(*target.Client, target.Owner, target.Repo);
        if (!live.ok()) return live.error();
        id = live->id;
        // When the read finds no settings, this gives the same rows as the comparison without a
        // live ruleset.
        return compareRuleset(declared, live->settings ? &*live->settings : nullptr);
      },
      [&](const std::vector<stage::RepoSettingResult>&) {
        // The rows are ignored: the write gets the whole declared ruleset, not just the keys that
        // differ.
        return gh::ApplyRuleset(*target.Client, target.Owner, target.Repo, id, declared);
      });
}

}  // namespace vestak::settings
