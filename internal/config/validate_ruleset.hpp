#pragma once
// Checks of the `ruleset` section: what is written, whether it is complete
// after defaults are merged, and warnings for merge methods that the
// repository settings switch off.

#include <string>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::config {

struct Config;

/// Unrecognised keys, allowed values, lists, duplicates and the rules that
/// tie values together; absent keys pass. No ruleset: no error.
Error ValidateRuleset(const Config& cfg);

/// Every part and rule present, and each enabled rule group with all its
/// parameters. No ruleset: no error.
Error ValidateCompleteRuleset(const Config& cfg);

/// "warning: ruleset allows <method> merging but repository.<key> is false"
/// for each allowed merge method whose repository switch is declared false,
/// in the order of the methods list.
std::vector<std::string> RulesetMergeMethodWarnings(const Config& cfg);

}  // namespace vestak::config
