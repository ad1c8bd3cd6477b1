/*
 * Trims, searches, splits and escapes text, either byte by byte or rune by rune. Functions that
 * return views copy no text, so the caller's buffer must outlive their results; the escapes build
 * new strings. Code that has to recognise whole characters walks with DecodeRune and advances by
 * the decoded size, which must not be 0 or the loop would never end. Trimming and splitting count
 * an invalid sequence as text, while the XML and TOML escapes turn it into kRuneError.
 */
#include "internal/platform/text.hpp"

#include <nlohmann/json.hpp>

#include "internal/platform/utf8.hpp"

namespace vestak::platform {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The byte has to be unsigned: a negative char would index outside kHex. For '/' (0x2F) the two
// halves 2 and 15 give "%2F".
void appendPercent(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

char lowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isSpaceRune(const DecodedRune& r) { return r.valid && IsSpace(r.rune); }

}  // namespace

std::string_view TrimLeft(std::string_view s, std::string_view chars) {
  size_t b = s.find_first_not_of(chars);
  // When every byte is trimmed, substr(npos) would throw, hence the empty view.
  return b == std::string_view::npos ? std::string_view() : s.substr(b);
}

std::string_view TrimRight(std::string_view s, std::string_view chars) {
  size_t e = s.find_last_not_of(chars);
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::string_view Trim(std::string_view s, std::string_view chars) { return TrimRight(TrimLeft(s, chars), chars); }

std::string_view TrimUnicodeSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    DecodedRune r = DecodeRune(s.substr(i));
    if (!isSpaceRune(r)) break;
    i += r.size;
  }
  s.remove_prefix(i);
  // Walk forward remembering where the last rune that is not space ended.
  size_t end = 0;
  i = 0;
  while (i < s.size()) {
    DecodedRune r = DecodeRune(s.substr(i));
    i += r.size;
    // For "a b " the end moves to 1, stays there over the inner space, moves to 3 and stays,
    // leaving "a b".
    if (!isSpaceRune(r)) end = i;
  }
  return s.substr(0, end);
}

std::string LowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerByte(c);
  return out;
}

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerByte(a[i]) != lowerByte(b[i])) return false;
  }
  return true;
}

std::pair<size_t, size_t> LineBounds(std::string_view text, size_t at) {
  size_t begin = 0;
  // At 0, at - 1 would wrap round and rfind would search the whole text. In "ab\ncd", at 3 finds
  // the LF at 2 and gives {3, 5}; at 2, the LF itself, gives {0, 2}.
  if (at > 0) {
    size_t lf = text.rfind('\n', at - 1);
    if (lf != std::string_view::npos) begin = lf + 1;
  }
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  return {begin, end};
}

size_t CountOf(std::string_view text, std::string_view what) {
  // An empty text is found at every position and the search would never move on.
  if (what.empty()) return 0;
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start));
    out.append(to);
    // Searching resumes in the source after the match, so "aab" with "a" replaced by "aa" gives
    // "aaaab" and ends.
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::vector<std::string_view> Split(std::string_view text, char sep, Empties empties) {
  // The view of the local sep is needed only during the call; the pieces point into text.
  return Split(text, std::string_view(&sep, 1), empties);
}

std::vector<std::string_view> Split(std::string_view text, std::string_view sep, Empties empties) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    // After a trailing separator start equals text.size(), which find and substr both accept, so
    // "a/" yields "a" and "".
    size_t at = sep.empty() ? std::string_view::npos : text.find(sep, start);
    std::string_view piece = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (empties == Empties::kKeep || !piece.empty()) out.push_back(piece);
    if (at == std::string_view::npos) return out;
    start = at + sep.size();
  }
}

std::vector<std::string_view> SplitUnicodeFields(std::string_view text) {
  std::vector<std::string_view> out;
  // npos means that no word is open.
  size_t start = std::string_view::npos;
  size_t i = 0;
  while (i < text.size()) {
    DecodedRune r = DecodeRune(text.substr(i));
    if (isSpaceRune(r)) {
      if (start != std::string_view::npos) out.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += r.size;
  }
  // A word that runs to the end of the text has no space after it to close it.
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

std::string EscapeHTML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going by bytes is enough, because the escaped characters are ASCII and never occur inside a
  // multi-byte UTF-8 sequence.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string EscapeXML(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    DecodedRune r = DecodeRune(text.substr(i));
    char32_t c = r.valid ? r.rune : kRuneError;
    i += r.size;
    // These three lie below 0x20, so the range test that follows would drop them.
    if (c == '\t' || c == '\n' || c == '\r') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Leaves out the other control characters, the surrogates, U+FFFE and U+FFFF; "a\x01b" becomes
    // "ab".
    bool allowed = (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (!allowed) continue;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: AppendRune(out, c);
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text, std::string_view alsoPlain) {
  std::string out;
  for (unsigned char c : text) {
    // '%' is not unreserved, so text that is already encoded gets encoded again ("%20" becomes
    // "%2520") unless alsoPlain lists it.
    if (isUnreserved(c) || alsoPlain.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      appendPercent(out, c);
    }
  }
  return out;
}

std::string QueryEscape(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A literal '+' becomes %2B below, which keeps it distinct from a space.
      out += '+';
    } else {
      appendPercent(out, c);
    }
  }
  return out;
}

std::string JSONString(std::string_view text) {
  // The replace handler matters: by default dump throws on invalid UTF-8. The -1 keeps the output
  // compact and false leaves non-ASCII characters unescaped.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TOMLString(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    DecodedRune r = DecodeRune(text.substr(i));
    char32_t c = r.valid ? r.rune : kRuneError;
    i += r.size;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          AppendRune(out, c);
        }
    }
  }
  return out + "\"";
}

}  // namespace vestak::platform
