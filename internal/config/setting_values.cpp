/*
 * Each function builds its list once, as a local static on the first call, and returns a const
 * reference to it, so callers share one copy that lasts for the run of the program.
 */
#include "internal/config/setting_values.hpp"

namespace vestak::config {

using Values = std::vector<std::string>;

const Values& CodeScanningLanguages() {
  static const Values v{"actions", "c-cpp",  "csharp", "go",   "java-kotlin", "javascript-typescript",
                        "python",  "ruby",   "swift"};
  return v;
}

// A strict subset of CodeScanningLanguages: actions, c-cpp and swift are absent, so a list that
// passes against that set can still fail against this one.
const Values& CodeQualityLanguages() {
  static const Values v{"csharp", "go", "java-kotlin", "javascript-typescript", "python", "ruby"};
  return v;
}

const Values& RulesetEnforcements() {
  static const Values v{"active", "disabled"};
  return v;
}

const Values& RulesetActorTypes() {
  static const Values v{"RepositoryRole", "Team", "User", "Integration", "DeployKey"};
  return v;
}

const Values& RulesetBypassModes() {
  static const Values v{"always", "pull_request", "exempt"};
  return v;
}

const Values& RulesetMergeMethods() {
  static const Values v{"merge", "squash", "rebase"};
  return v;
}

const Values& RulesetAlertsThresholds() {
  static const Values v{"none", "errors", "errors_and_warnings", "all"};
  return v;
}

const Values& RulesetSecurityAlertsThresholds() {
  static const Values v{"none", "critical", "high_or_higher", "medium_or_higher", "all"};
  return v;
}

}  // namespace vestak::config
