/*
 * Builds quoted text and bracketed lists for messages. Quote and QuoteASCII share one loop that
 * decodes a rune at a time and picks its escape; they differ only in whether printable non-ASCII
 * runes stay as they are.
 */
#include "internal/platform/quote.hpp"

#include <fmt/format.h>

#include "internal/platform/utf8.hpp"

namespace vestak::platform {

namespace {

std::string quoteWith(std::string_view s, bool asciiOnly) {
  std::string out = "\"";
  while (!s.empty()) {
    auto d = DecodeRune(s);
    if (!d.valid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[0]));
      // Just one byte is consumed, so decoding resumes at the next one and each invalid byte gets
      // its own escape.
      s.remove_prefix(1);
      continue;
    }
    char32_t r = d.rune;
    s.remove_prefix(d.size);
    switch (r) {
      // continue moves on to the next rune; only the default case reaches the range tests below.
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\a': out += "\\a"; continue;
      case U'\b': out += "\\b"; continue;
      case U'\f': out += "\\f"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\v': out += "\\v"; continue;
      default: break;
    }
    if (r < 0x80 && IsPrint(r)) {
      out.push_back(static_cast<char>(r));
    } else if (r >= 0x80 && IsPrint(r) && !asciiOnly) {
      AppendRune(out, r);
    } else if (r < 0x20 || r == 0x7F) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(r));
    } else if (r < 0x10000) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(r));
    } else {
      out += fmt::format("\\U{:08x}", static_cast<unsigned>(r));
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string Quote(std::string_view s) { return quoteWith(s, false); }
std::string QuoteASCII(std::string_view s) { return quoteWith(s, true); }

std::string FormatList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ' ';
    out += items[i];
  }
  out += ']';
  return out;
}

std::string FormatQuotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ' ';
    out += Quote(items[i]);
  }
  out += ']';
  return out;
}

}  // namespace vestak::platform
