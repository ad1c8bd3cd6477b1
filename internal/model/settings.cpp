#include "internal/model/settings.hpp"

#include <string>
#include <vector>

namespace vestak::model {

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

namespace {

// Built while the program starts, before any command runs, and only read
// afterwards.
const std::vector<std::string> kRulesetSettingsKeys = yamlKeys<RulesetSettings>();
const std::vector<std::string> kRulesetBypassActorKeys = yamlKeys<RulesetBypassActor>();
const std::vector<std::string> kRulesetConditionsKeys = yamlKeys<RulesetConditions>();
const std::vector<std::string> kRulesetRefNameKeys = yamlKeys<RulesetRefName>();
const std::vector<std::string> kRulesetRulesKeys = yamlKeys<RulesetRules>();
const std::vector<std::string> kRulesetPullRequestKeys = yamlKeys<RulesetPullRequest>();
const std::vector<std::string> kRulesetPullRequestParametersKeys = yamlKeys<RulesetPullRequestParameters>();
const std::vector<std::string> kRulesetStatusChecksParametersKeys = yamlKeys<RulesetStatusChecksParameters>();
const std::vector<std::string> kRulesetStatusCheckKeys = yamlKeys<RulesetStatusCheck>();
const std::vector<std::string> kRulesetCodeScanningParametersKeys = yamlKeys<RulesetCodeScanningParameters>();
const std::vector<std::string> kRulesetCodeScanningToolKeys = yamlKeys<RulesetCodeScanningTool>();

char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalFoldASCII(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerASCII(a[i]) != lowerASCII(b[i])) return false;
  }
  return true;
}

}  // namespace

// Function-local fallbacks keep the lists usable from other packages'
// static initialisers too (whose order against ours is unspecified).
#define VESTAK_KEY_LIST(Name, Record, Constant)                     \
  const std::vector<std::string>& Name() {                          \
    if (!Constant.empty()) return Constant;                         \
    static const std::vector<std::string> early = yamlKeys<Record>(); \
    return early;                                                   \
  }

VESTAK_KEY_LIST(RulesetSettingsKeys, RulesetSettings, kRulesetSettingsKeys)
VESTAK_KEY_LIST(RulesetBypassActorKeys, RulesetBypassActor, kRulesetBypassActorKeys)
VESTAK_KEY_LIST(RulesetConditionsKeys, RulesetConditions, kRulesetConditionsKeys)
VESTAK_KEY_LIST(RulesetRefNameKeys, RulesetRefName, kRulesetRefNameKeys)
VESTAK_KEY_LIST(RulesetRulesKeys, RulesetRules, kRulesetRulesKeys)
VESTAK_KEY_LIST(RulesetPullRequestKeys, RulesetPullRequest, kRulesetPullRequestKeys)
VESTAK_KEY_LIST(RulesetPullRequestParametersKeys, RulesetPullRequestParameters, kRulesetPullRequestParametersKeys)
VESTAK_KEY_LIST(RulesetStatusChecksParametersKeys, RulesetStatusChecksParameters,
                kRulesetStatusChecksParametersKeys)
VESTAK_KEY_LIST(RulesetStatusCheckKeys, RulesetStatusCheck, kRulesetStatusCheckKeys)
VESTAK_KEY_LIST(RulesetCodeScanningParametersKeys, RulesetCodeScanningParameters,
                kRulesetCodeScanningParametersKeys)
VESTAK_KEY_LIST(RulesetCodeScanningToolKeys, RulesetCodeScanningTool, kRulesetCodeScanningToolKeys)

#undef VESTAK_KEY_LIST

bool LabelNeedsUpdate(const LabelEntry& live, const LabelEntry& declared) {
  if (live.Name != declared.Name) return true;
  if (!equalFoldASCII(live.Color, declared.Color)) return true;
  return live.Description != declared.Description;
}

}  // namespace vestak::model
