/*
 * Answers yes-or-no questions about configuration text, by decoded code point for Unicode and by
 * byte through allBytes for ASCII syntax, and offers an ASCII-only upper-casing.
 */
#include "internal/config/validate_text.hpp"

#include "internal/platform/utf8.hpp"

namespace vestak::config {

bool containsControl(std::string_view text) { return platform::ContainsControl(text); }

bool isUnicodeSpace(char32_t r) { return platform::IsSpace(r); }

bool containsUnicodeSpace(std::string_view text) {
  while (!text.empty()) {
    platform::DecodedRune d = platform::DecodeRune(text);
    if (d.valid && isUnicodeSpace(d.rune)) return true;
    // An invalid sequence must still report a size of at least one, or this loop would not end.
    text.remove_prefix(d.size);
  }
  return false;
}

bool isHexColour6(std::string_view text) {
  return text.size() == 6 && allBytes(text, isHexDigit);
}

bool isCronField(std::string_view field) {
  return allBytes(field, [](unsigned char c) {
    return isASCIIDigit(c) || isASCIILetter(c) || c == '*' || c == ',' || c == '/' || c == '-';
  });
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace vestak::config
