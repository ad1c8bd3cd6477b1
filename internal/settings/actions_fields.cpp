/*
 * Describes the Actions settings as one table of rows, each with a key, a group, a test for being
 * declared and a comparison of declared with live values. buildFields fills the table once, and
 * the lookups by key or group walk it, so they agree on names and order. Groups matter because
 * writeOperation gives one write operation for a whole group, not for a single field. The live
 * text of a key is produced apart from the table, in liveText, which has to know the same keys.
 */
#include "internal/settings/actions_fields.hpp"

#include <algorithm>

#include "internal/config/validate_messages.hpp"
#include "internal/settings/setting_rows.hpp"

namespace vestak::settings {

namespace {

using model::ActionsSettings;

std::string patternsText(std::vector<std::string> patterns) {
  if (patterns.empty()) return "[]";
  std::sort(patterns.begin(), patterns.end());
  return config::joinTexts(patterns, ", ");
}

// The setting lies one level down, so an absent outer block has to be checked before it is
// dereferenced.
std::optional<std::string> policyOf(const ActionsSettings& s) {
  if (!s.ForkPRContributorApproval) return std::nullopt;
  return s.ForkPRContributorApproval->ApprovalPolicy;
}

std::optional<int64_t> daysOf(const ActionsSettings& s) {
  if (!s.ArtifactAndLogRetention) return std::nullopt;
  return s.ArtifactAndLogRetention->Days;
}

// The live value of each key as text; nothing when absent.
std::optional<std::string> liveText(std::string_view key, const ActionsSettings& live) {
  auto flag = [](const std::optional<bool>& v) -> std::optional<std::string> {
    if (!v) return std::nullopt;
    return boolText(*v);
  };
  // These strings repeat the keys in buildFields. A row added there without a branch here shows an
  // empty live value.
  if (key == "fork_pr_contributor_approval.approval_policy") return policyOf(live);
  if (key == "artifact_and_log_retention.days") {
    if (auto d = daysOf(live)) return std::to_string(*d);
    return std::nullopt;
  }
  if (key == "enabled") return flag(live.Enabled);
  if (key == "allowed_actions") return live.AllowedActions;
  if (key == "sha_pinning_required") return flag(live.SHAPinningRequired);
  if (key == "github_owned_allowed") return flag(live.GitHubOwnedAllowed);
  if (key == "verified_allowed") return flag(live.VerifiedAllowed);
  if (key == "patterns_allowed") {
    if (!live.PatternsAllowed) return std::nullopt;
    return patternsText(*live.PatternsAllowed);
  }
  return std::nullopt;
}

// Builds a row for a setting that is a direct optional member. The pointer to member is captured
// by value, so the lambdas remain valid after this function returns.
template <class T>
actionsField simpleField(std::string key, actionsFieldGroup group, std::optional<T> ActionsSettings::*member) {
  actionsField f;
  f.key = key;
  f.group = group;
  f.declared = [member](const ActionsSettings& d) { return (d.*member).has_value(); };
  f.compare = [member, key](const ActionsSettings& d, const ActionsSettings& l) {
    std::string value;
    // The fallbacks only supply text for an undeclared value; callers are expected to ask
    // `declared` first.
    if constexpr (std::is_same_v<T, bool>) {
      value = boolText((d.*member).value_or(false));
    } else {
      value = (d.*member).value_or("");
    }
    // An absent live value counts as different: declared false against no live value gives a
    // mismatch, although both may mean "off" to a reader.
    return std::make_pair(value, (l.*member).has_value() && *(l.*member) == (d.*member));
  };
  return f;
}

// The order of the rows is the order in which actionsFieldNames lists them.
std::vector<actionsField> buildFields() {
  using G = actionsFieldGroup;
  std::vector<actionsField> rows;

  actionsField policy;
  policy.key = "fork_pr_contributor_approval.approval_policy";
  policy.group = G::actionsGroupForkApproval;
  policy.declared = [](const ActionsSettings& d) { return policyOf(d).has_value(); };
  policy.compare = [](const ActionsSettings& d, const ActionsSettings& l) {
    std::string value = policyOf(d).value_or("");
    std::optional<std::string> live = policyOf(l);
    // Without the has_value test, an absent live policy would be dereferenced. The same guard
    // stands in the row for the days.
    return std::make_pair(value, live.has_value() && *live == value);
  };
  rows.push_back(std::move(policy));

  actionsField days;
  days.key = "artifact_and_log_retention.days";
  days.group = G::actionsGroupRetention;
  days.declared = [](const ActionsSettings& d) { return daysOf(d).has_value(); };
  days.compare = [](const ActionsSettings& d, const ActionsSettings& l) {
    int64_t value = daysOf(d).value_or(0);
    std::optional<int64_t> live = daysOf(l);
    return std::make_pair(std::to_string(value), live.has_value() && *live == value);
  };
  rows.push_back(std::move(days));

  rows.push_back(simpleField<bool>("enabled", G::actionsGroupCore, &ActionsSettings::Enabled));
  rows.push_back(simpleField<std::string>("allowed_actions", G::actionsGroupCore, &ActionsSettings::AllowedActions));
  rows.push_back(simpleField<bool>("sha_pinning_required", G::actionsGroupCore, &ActionsSettings::SHAPinningRequired));
  rows.push_back(
      simpleField<bool>("github_owned_allowed", G::actionsGroupSelected, &ActionsSettings::GitHubOwnedAllowed));
  rows.push_back(simpleField<bool>("verified_allowed", G::actionsGroupSelected, &ActionsSettings::VerifiedAllowed));

  actionsField patterns;
  patterns.key = "patterns_allowed";
  patterns.group = G::actionsGroupSelected;
  patterns.declared = [](const ActionsSettings& d) { return d.PatternsAllowed.has_value(); };
  patterns.compare = [](const ActionsSettings& d, const ActionsSettings& l) {
    std::vector<std::string> declared = d.PatternsAllowed.value_or(std::vector<std::string>{});
    // The text is sorted and the comparison works on sets, so a different order of patterns is not
    // reported as a change.
    bool same = l.PatternsAllowed.has_value() && equalStringSets(declared, *l.PatternsAllowed);
    return std::make_pair(patternsText(declared), same);
  };
  rows.push_back(std::move(patterns));
  return rows;
}

}  // namespace

gh::OperationKind writeOperation(actionsFieldGroup group) {
  switch (group) {
    case actionsFieldGroup::actionsGroupCore:
      return gh::OperationKind::kSetActionsPermissions;
    case actionsFieldGroup::actionsGroupSelected:
      return gh::OperationKind::kSetSelectedActionsPermissions;
    case actionsFieldGroup::actionsGroupRetention:
      return gh::OperationKind::kSetArtifactAndLogRetention;
    case actionsFieldGroup::actionsGroupForkApproval:
      return gh::OperationKind::kSetForkPRContributorApproval;
  }
  // Reached only by a value outside the enumerators, which C++ allows through a cast.
  return gh::OperationKind::kNone;
}

const std::vector<actionsField>& actionsFields() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; C++ makes this initialisation safe between threads.
  static const std::vector<actionsField> table = buildFields();
  return table;
}

std::optional<actionsFieldGroup> actionsFieldGroupFor(std::string_view key) {
  for (const actionsField& f : actionsFields()) {
    if (f.key == key) return f.group;
  }
  return std::nullopt;
}

std::vector<std::string> actionsFieldNames(const std::set<actionsFieldGroup>& groups) {
  std::vector<std::string> names;
  // Walks the table and not the set, so the names come in table order whatever groups are asked
  // for.
  for (const actionsField& f : actionsFields()) {
    if (groups.count(f.group) != 0) names.push_back(f.key);
  }
  return names;
}

bool actionsGroupSet(const model::ActionsSettings& declared, actionsFieldGroup group) {
  for (const actionsField& f : actionsFields()) {
    if (f.group == group && f.declared(declared)) return true;
  }
  return false;
}

bool actionsConfigured(const model::ActionsSettings& declared) {
  // The groups are listed by hand: a new one has to be added here, or settings declared only in it
  // would count as not configured.
  for (actionsFieldGroup g : {actionsFieldGroup::actionsGroupCore, actionsFieldGroup::actionsGroupSelected,
                              actionsFieldGroup::actionsGroupRetention, actionsFieldGroup::actionsGroupForkApproval}) {
    if (actionsGroupSet(declared, g)) return true;
  }
  return false;
}

std::string actionsLiveValue(std::string_view key, const model::ActionsSettings& live) {
  // "" stands for an unknown key as well as for an absent value, while an empty pattern list still
  // gives "[]".
  return liveText(key, live).value_or("");
}

}  // namespace vestak::settings
