#pragma once
// Character tests shared by the configuration checks. All of them walk the
// text once, so a check stays linear however long the value is.

#include <string>
#include <string_view>

namespace vestak::config {

/// True when the text holds a control character: a code point from U+0000
/// to U+001F or from U+007F to U+009F. Bytes that are not valid UTF-8 read
/// as U+FFFD, which is no control character.
bool containsControl(std::string_view text);

/// True for a code point with the Unicode White_Space property (tab, line
/// feed, vertical tab, form feed, carriage return, space, U+0085, U+00A0,
/// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool isUnicodeSpace(char32_t r);

/// True when the text holds a white-space code point.
bool containsUnicodeSpace(std::string_view text);

/// True when every byte of a non-empty text satisfies `pred`.
template <class Pred>
bool allBytes(std::string_view text, Pred pred) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!pred(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

inline bool isASCIIDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isASCIILetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isHexDigit(unsigned char c) {
  return isASCIIDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// Six hexadecimal digits, either letter case (a label colour).
bool isHexColour6(std::string_view text);

/// One field of a cron expression: one or more of digits, "*", ",", "/",
/// "-" and ASCII letters.
bool isCronField(std::string_view field);

/// The text with ASCII letters in upper case; other bytes unchanged.
std::string asciiUpper(std::string_view text);

}  // namespace vestak::config
