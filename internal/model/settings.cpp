/*
 * Gives the templates of the field table ordinary, named functions for the settings records, and
 * holds two small rules about approval policies and labels. The field functions build new rows on
 * each call; the key functions return one shared list per record, and a start-up constant calls
 * each of them so that the lists exist early.
 */
#include "internal/model/settings.hpp"

#include <string>
#include <vector>

#include "internal/platform/text.hpp"

namespace vestak::model {

// The Set flags are taken from the record at the time of the call and do not follow later changes
// to it; IsSetIn on a row asks again.
std::vector<SettingField<RepositorySettings>> RepositorySettingFields(const RepositorySettings* r) {
  return settingFields<RepositorySettings>(r);
}
std::vector<SettingField<ActionsSettings>> ActionsSettingFields(const ActionsSettings* r) {
  return settingFields<ActionsSettings>(r);
}
std::vector<SettingField<CodeScanningSettings>> CodeScanningSettingFields(const CodeScanningSettings* r) {
  return settingFields<CodeScanningSettings>(r);
}
std::vector<SettingField<CodeQualitySettings>> CodeQualitySettingFields(const CodeQualitySettings* r) {
  return settingFields<CodeQualitySettings>(r);
}

// The key lists of the ruleset records, each built once.
const std::vector<std::string>& RulesetSettingsKeys() { return sortedYAMLKeys<RulesetSettings>(); }
// The order is by byte value, not by field position: RulesetRefName declares include before
// exclude, yet its list reads exclude, include.
const std::vector<std::string>& RulesetBypassActorKeys() { return sortedYAMLKeys<RulesetBypassActor>(); }
const std::vector<std::string>& RulesetConditionsKeys() { return sortedYAMLKeys<RulesetConditions>(); }
const std::vector<std::string>& RulesetRefNameKeys() { return sortedYAMLKeys<RulesetRefName>(); }
const std::vector<std::string>& RulesetRulesKeys() { return sortedYAMLKeys<RulesetRules>(); }
const std::vector<std::string>& RulesetPullRequestKeys() { return sortedYAMLKeys<RulesetPullRequest>(); }
const std::vector<std::string>& RulesetPullRequestParametersKeys() {
  return sortedYAMLKeys<RulesetPullRequestParameters>();
}
const std::vector<std::string>& RulesetStatusChecksParametersKeys() {
  return sortedYAMLKeys<RulesetStatusChecksParameters>();
}
const std::vector<std::string>& RulesetStatusCheckKeys() { return sortedYAMLKeys<RulesetStatusCheck>(); }
const std::vector<std::string>& RulesetCodeScanningParametersKeys() {
  return sortedYAMLKeys<RulesetCodeScanningParameters>();
}
const std::vector<std::string>& RulesetCodeScanningToolKeys() { return sortedYAMLKeys<RulesetCodeScanningTool>(); }

namespace {

// Built while the program starts, before any command runs.
[[maybe_unused]] const bool kKeyListsBuilt = [] {
  using KeyList = const std::vector<std::string>& (*)();
  // Calling a function once is enough to build its list, since the list is a static local; the
  // returned reference is not needed here.
  for (KeyList keys : {
      &RulesetSettingsKeys, &RulesetBypassActorKeys, &RulesetConditionsKeys, &RulesetRefNameKeys, &RulesetRulesKeys,
      &RulesetPullRequestKeys, &RulesetPullRequestParametersKeys, &RulesetStatusChecksParametersKeys,
      &RulesetStatusCheckKeys, &RulesetCodeScanningParametersKeys, &RulesetCodeScanningToolKeys}) {
    keys();
  }
  return true;
}();

}  // namespace

// Callers get a reference to one list that lives until the program ends, and its order carries
// meaning.
const std::vector<std::string>& ForkPRContributorApprovalPolicies() {
  static const std::vector<std::string> policies = {"first_time_contributors_new_to_github", "first_time_contributors",
                                                    "all_external_contributors"};
  return policies;
}

// Differs from operator== in the colour alone: live "D73A4A" against declared "d73a4a" needs no
// update, though the two records compare unequal. A name that differs only by case, "Bug" against
// "bug", does need one.
bool LabelNeedsUpdate(const LabelEntry& live, const LabelEntry& declared) {
  if (live.Name != declared.Name) return true;
  if (!platform::EqualFoldASCII(live.Color, declared.Color)) return true;
  return live.Description != declared.Description;
}

}  // namespace vestak::model
