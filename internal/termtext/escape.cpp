/*
 * Makes control characters and bidirectional controls visible as backslash escapes, so that text
 * shown in a terminal cannot move the cursor or reorder what is read. Text is scanned first and
 * rebuilt only if some character needs it.
 */
#include "internal/termtext/escape.hpp"

#include <fmt/format.h>

#include "internal/platform/utf8.hpp"

namespace vestak::termtext {

bool isBidiControl(char32_t r) {
  return r == 0x061C || r == 0x200E || r == 0x200F || (r >= 0x202A && r <= 0x202E) ||
         (r >= 0x2066 && r <= 0x2069);
}

bool needsEscape(char32_t r) {
  // Covers C0, DEL and C1, so tabs and line feeds are escaped too.
  if (r <= 0x1F || (r >= 0x7F && r <= 0x9F)) return true;
  return isBidiControl(r);
}

bool NeedsControlEscape(std::string_view text) {
  while (!text.empty()) {
    auto d = platform::DecodeRune(text);
    if (needsEscape(d.rune)) return true;
    text.remove_prefix(d.size);
  }
  return false;
}

namespace {

std::string rebuild(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto d = platform::DecodeRune(text);
    if (needsEscape(d.rune)) {
      if (d.rune <= 0x7F) {
        out += fmt::format("\\x{:02x}", static_cast<unsigned>(d.rune));
      } else {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(d.rune));
      }
    } else {
      platform::AppendRune(out, d.rune);
    }
    text.remove_prefix(d.size);
  }
  return out;
}

}  // namespace

std::string EscapeControlText(std::string_view text) {
  if (!NeedsControlEscape(text)) return std::string(text);
  return rebuild(text);
}

std::string EscapeControlText(std::string&& text) {
  // Unchanged text is moved out, which avoids a copy.
  if (!NeedsControlEscape(text)) return std::move(text);
  return rebuild(text);
}

// Null counts as empty. Without this overload a string literal would be ambiguous between the
// other two.
std::string EscapeControlText(const char* text) {
  return EscapeControlText(std::string_view(text ? text : ""));
}

}  // namespace vestak::termtext
