#pragma once
// Small text helpers of the Pages steps: escaping for HTML and URL query
// components, trimming and ASCII lower case.

#include <string>
#include <string_view>

namespace vestak::pages {

/// Text escaped for HTML content and attribute values: & ' < > and the
/// double quote become "&amp;", "&#39;", "&lt;", "&gt;" and "&#34;".
std::string htmlEscape(std::string_view text);

/// Text escaped for a URL query component: letters, digits and "-_.~"
/// stay, a blank becomes "+", every other byte "%XX".
std::string queryEscape(std::string_view text);

/// `s` without surrounding blanks (space, tab, CR, LF, VT, FF).
std::string_view trimBlanks(std::string_view s);

/// `s` with ASCII capitals in lower case.
std::string lowerASCII(std::string_view s);

}  // namespace vestak::pages
