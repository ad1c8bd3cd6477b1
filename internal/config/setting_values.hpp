#pragma once
// The fixed value sets of settings that validation accepts and that the
// configuration writer lists in its comments; each set lives here once.

#include <string>
#include <vector>

namespace vestak::config {

/// Languages that code scanning accepts, in the order messages list them.
const std::vector<std::string>& CodeScanningLanguages();
/// Languages that code quality accepts, in the order messages list them.
const std::vector<std::string>& CodeQualityLanguages();

/// ruleset.enforcement: active, disabled.
const std::vector<std::string>& RulesetEnforcements();
/// ruleset.bypass_actors[].actor_type.
const std::vector<std::string>& RulesetActorTypes();
/// ruleset.bypass_actors[].bypass_mode.
const std::vector<std::string>& RulesetBypassModes();
/// ruleset.rules.pull_request.parameters.allowed_merge_methods members.
const std::vector<std::string>& RulesetMergeMethods();
/// code_scanning_tools[].alerts_threshold.
const std::vector<std::string>& RulesetAlertsThresholds();
/// code_scanning_tools[].security_alerts_threshold.
const std::vector<std::string>& RulesetSecurityAlertsThresholds();

}  // namespace vestak::config
