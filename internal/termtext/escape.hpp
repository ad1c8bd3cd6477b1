#pragma once
// Terminal-safe text. Text the program did not write itself (paths, file
// contents, values from GitHub, arguments) passes through EscapeControlText
// before it reaches a terminal: control characters and bidirectional
// formatting marks become visible escapes.

#include <string>
#include <string_view>

namespace vestak::termtext {

/// True for U+061C, U+200E, U+200F, U+202A..U+202E and U+2066..U+2069.
bool isBidiControl(char32_t r);
/// True for a control character (U+0000..U+001F, U+007F..U+009F) or a
/// bidirectional formatting mark.
bool needsEscape(char32_t r);
/// True when EscapeControlText would change the text.
bool NeedsControlEscape(std::string_view text);

/// The text with every control character written as \xNN (up to U+007F)
/// or \uNNNN (above), and every bidirectional mark as \uNNNN. When nothing
/// needs an escape the text comes back byte for byte, invalid UTF-8
/// included; otherwise invalid bytes become U+FFFD. Never fails.
std::string EscapeControlText(std::string_view text);
/// The same; hands the text back without copying when nothing needs an
/// escape.
std::string EscapeControlText(std::string&& text);
std::string EscapeControlText(const char* text);

}  // namespace vestak::termtext
