#include "internal/config/scalar_emitter.hpp"

#include <array>

#include "internal/platform/quote.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::config {

namespace {

// Characters that make a value double-quoted before the emitter is asked.
constexpr std::string_view kSpecialCharacters = "{}[]#&*!|>%@'\"`";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool AllOf(std::string_view s, bool (*pred)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

// Printable in the emitter's sense: line feed, ASCII text and the Unicode
// planes below U+FFFF without surrogates, the byte-order mark and the two
// non-characters at the end of the plane.
bool EmitterPrintable(char32_t r) {
  if (r == 0x0A) return true;
  if (r >= 0x20 && r <= 0x7E) return true;
  if (r >= 0xA0 && r <= 0xD7FF) return true;
  if (r >= 0xE000 && r <= 0xFFFD && r != 0xFEFF) return true;
  return false;
}

bool IsBreak(char32_t r) { return r == 0x0A || r == 0x0D || r == 0x85 || r == 0x2028 || r == 0x2029; }

// An integer the reader would resolve: optional sign, then a decimal, 0x,
// 0o, 0b or leading-zero octal number (underscores already removed).
bool LooksLikeInteger(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.size() > 2 && s[0] == '0') {
    char p = s[1];
    std::string_view rest = s.substr(2);
    if (p == 'x' || p == 'X') return AllOf(rest, IsHexDigit);
    if (p == 'o' || p == 'O') return AllOf(rest, [](char c) { return c >= '0' && c <= '7'; });
    if (p == 'b' || p == 'B') return AllOf(rest, [](char c) { return c == '0' || c == '1'; });
  }
  return AllOf(s, IsDigit);
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool LooksLikeFloat(std::string_view s) {
  size_t i = 0;
  auto digits = [&]() {
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      digits();
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// Reads 1..max digits at position i.
bool ReadNumber(std::string_view s, size_t& i, size_t min, size_t max) {
  size_t start = i;
  while (i < s.size() && i - start < max && IsDigit(s[i])) ++i;
  return i - start >= min;
}

// A YAML timestamp: YYYY-M-D, optionally followed by a time
// (T, t or a blank, then H:M:S with an optional fraction; after T or t
// a zone Z or +hh:mm / -hh:mm).
bool LooksLikeTimestamp(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i != 4 || i == s.size() || s[i] != '-') return false;
  ++i;
  if (!ReadNumber(s, i, 1, 2) || i >= s.size() || s[i] != '-') return false;
  ++i;
  if (!ReadNumber(s, i, 1, 2)) return false;
  if (i == s.size()) return true;
  char sep = s[i];
  if (sep != 'T' && sep != 't' && sep != ' ') return false;
  ++i;
  if (!ReadNumber(s, i, 1, 2) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, 1, 2) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, 1, 2)) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!ReadNumber(s, i, 1, 9)) return false;
  }
  if (sep == ' ') return i == s.size();
  if (i == s.size()) return false;
  if (s[i] == 'Z') return i + 1 == s.size();
  if (s[i] != '+' && s[i] != '-') return false;
  ++i;
  if (!ReadNumber(s, i, 2, 2) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadNumber(s, i, 2, 2)) return false;
  return i == s.size();
}

// Whether a plain scalar with this text would read back as something other
// than a string (null, boolean, number, timestamp).
bool ResolvesAsNonString(std::string_view s) {
  static constexpr std::array<std::string_view, 23> kWords = {
      "",      "~",     "null",  "Null",  "NULL",  "true",  "True",  "TRUE",
      "false", "False", "FALSE", ".inf",  ".Inf",  ".INF",  "+.inf", "+.Inf",
      "+.INF", "-.inf", "-.Inf", "-.INF", ".nan",  ".NaN",  ".NAN"};
  for (std::string_view w : kWords) {
    if (s == w) return true;
  }
  char c = s[0];
  if (!(IsDigit(c) || c == '+' || c == '-' || c == '.')) return false;
  if (LooksLikeTimestamp(s)) return true;
  std::string plain;
  plain.reserve(s.size());
  for (char ch : s) {
    if (ch != '_') plain.push_back(ch);
  }
  return LooksLikeInteger(plain) || LooksLikeFloat(plain);
}

// Whether plain text must be written single-quoted: blanks at an end, a
// leading indicator or a mapping indicator inside.
bool NeedsSingleQuotes(std::string_view s) {
  if (s.front() == ' ' || s.back() == ' ') return true;
  if (s.front() == ',') return true;
  if (s == "-" || s == "?" || s == ":") return true;
  if (s.starts_with("- ") || s.starts_with("? ") || s.starts_with(": ")) return true;
  if (s.find(": ") != std::string_view::npos || s.back() == ':') return true;
  if (s.starts_with("---") || s.starts_with("...")) return true;
  return false;
}

bool NeedsDoubleQuotes(std::string_view s) {
  if (s.find_first_of(kSpecialCharacters) != std::string_view::npos) return true;
  for (char32_t r : platform::DecodeAll(s)) {
    if (!EmitterPrintable(r) || IsBreak(r)) return true;
  }
  return false;
}

void AppendHex(std::string& out, char prefix, uint32_t v, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('\\');
  out.push_back(prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

std::string DoubleQuoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  while (!s.empty()) {
    auto d = platform::DecodeRune(s);
    std::string_view raw = s.substr(0, d.size);
    s.remove_prefix(d.size);
    char32_t r = d.rune;
    if (r == '"' || r == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(r));
      continue;
    }
    if (EmitterPrintable(r) && !IsBreak(r)) {
      out.append(raw);
      continue;
    }
    switch (r) {
      case 0x00: out += "\\0"; continue;
      case 0x07: out += "\\a"; continue;
      case 0x08: out += "\\b"; continue;
      case 0x09: out += "\\t"; continue;
      case 0x0A: out += "\\n"; continue;
      case 0x0B: out += "\\v"; continue;
      case 0x0C: out += "\\f"; continue;
      case 0x0D: out += "\\r"; continue;
      case 0x1B: out += "\\e"; continue;
      case 0x85: out += "\\N"; continue;
      case 0x2028: out += "\\L"; continue;
      case 0x2029: out += "\\P"; continue;
      default: break;
    }
    if (r <= 0xFF) {
      AppendHex(out, 'x', r, 2);
    } else if (r <= 0xFFFF) {
      AppendHex(out, 'u', r, 4);
    } else if (platform::IsPrint(r)) {
      out.append(raw);  // emoji and the like stay as themselves
    } else {
      AppendHex(out, 'U', r, 8);
    }
  }
  out.push_back('"');
  return out;
}

std::string SingleQuoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

}  // namespace

Result<std::string> EncodeYAMLScalar(std::string_view text, ScalarStyle requested) {
  if (platform::FirstInvalidUTF8(text) != std::string_view::npos) {
    return Error::Wrap("encoding YAML scalar: ",
                       Error::New("text " + platform::Quote(text) + " is not valid UTF-8"));
  }
  // The reader's own resolution is asked too, so that nothing written plain
  // can ever read back as anything but the text.
  if (requested == ScalarStyle::kDoubleQuoted || ResolvesAsNonString(text) || NeedsDoubleQuotes(text) ||
      yaml::ResolvePlainTag(text) != yaml::kStrTag) {
    return DoubleQuoted(text);
  }
  if (NeedsSingleQuotes(text)) return SingleQuoted(text);
  return std::string(text);
}

Result<std::string> YAMLValue(std::string_view text) {
  bool special = text.find_first_of(kSpecialCharacters) != std::string_view::npos ||
                 text.find_first_of("\n\r") != std::string_view::npos;
  return EncodeYAMLScalar(text, special ? ScalarStyle::kDoubleQuoted : ScalarStyle::kPlain);
}

Result<std::string> YAMLQuoted(std::string_view text) { return EncodeYAMLScalar(text, ScalarStyle::kDoubleQuoted); }

}  // namespace vestak::config
