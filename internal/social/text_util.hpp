#pragma once
// Small text helpers of the social cards: an ASCII case-blind prefix test
// and slash-path joins.

#include <string>
#include <string_view>

namespace vestak::social {

/// Prefix test ignoring ASCII letter case.
bool hasPrefixFold(std::string_view s, std::string_view prefix);
/// Two slash paths joined and cleaned.
std::string joinSlash(std::string_view a, std::string_view b);

}  // namespace vestak::social
