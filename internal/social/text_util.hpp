#pragma once
// Small text helpers of the social cards: trimming by the Unicode white
// space rules, ASCII letter case, and slash-path joins.

#include <string>
#include <string_view>
#include <vector>

namespace vestak::social {

/// The text without Unicode white space at either end.
std::string trimSpace(std::string_view s);
/// ASCII letters lower-cased; every other byte unchanged.
std::string lowerASCII(std::string_view s);
/// Prefix test ignoring ASCII letter case.
bool hasPrefixFold(std::string_view s, std::string_view prefix);
/// Equality ignoring ASCII letter case.
bool equalFold(std::string_view a, std::string_view b);
/// The words of a text split at runs of Unicode white space.
std::vector<std::string> splitFields(std::string_view s);
/// Two slash paths joined and cleaned.
std::string joinSlash(std::string_view a, std::string_view b);

}  // namespace vestak::social
