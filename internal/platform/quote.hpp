#pragma once
// Quoting in the form messages use for names and values: double quotes,
// short backslash escapes, \xNN for bytes that are not valid UTF-8,
// \uNNNN or \UNNNNNNNN for code points that are not printable, printable
// code points as themselves.

#include <string>
#include <string_view>
#include <vector>

namespace vestak::platform {

/// The quoted form of a text ("a\tb" -> "\"a\\tb\"").
std::string Quote(std::string_view s);
/// The quoted form with every non-ASCII code point escaped as well.
std::string QuoteASCII(std::string_view s);
/// A list written as `[a b c]`.
std::string FormatList(const std::vector<std::string>& items);
/// A list of quoted texts written as `["a" "b"]`.
std::string FormatQuotedList(const std::vector<std::string>& items);

}  // namespace vestak::platform
