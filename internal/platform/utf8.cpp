/*
 * Decodes and encodes UTF-8 and answers questions about code points and the width of text.
 * DecodeRune is the base of the walks: each loop moves on by the size it returns, which is at
 * least 1 while bytes remain, so the loops end on any input. An invalid byte yields kRuneError,
 * and so does a real U+FFFD in the text, so code that must tell them apart tests `valid`.
 * Categories, grapheme breaks, widths and case mapping come from utf8proc, while spaces and
 * ContainsControl use fixed ranges. No state is kept between calls.
 */
#include "internal/platform/utf8.hpp"

#include <cstdlib>

#include <utf8proc.h>

namespace vestak::platform {

// The lead byte gives the length and the first bits of the value, and each later byte adds six
// bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = U+00E9. The bounds on the second byte rule out
// bad values early, so the result needs no range check at the end.
DecodedRune DecodeRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0, false};
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c0 = b(0);
  if (c0 < 0x80) return {c0, 1, true};
  size_t need;
  char32_t r;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only begin a two-byte form of an ASCII character.
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    need = 2;
    r = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    need = 3;
    r = c0 & 0x0F;
    // After E0 a second byte below A0 would spell a value under U+0800, which has a shorter form.
    if (c0 == 0xE0) lo = 0xA0;
    // After ED a second byte above 9F would give a surrogate, U+D800 to U+DFFF.
    if (c0 == 0xED) hi = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    need = 4;
    r = c0 & 0x07;
    // F0 needs 90 or more to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;
  } else {
    return {kRuneError, 1, false};
  }
  // A sequence cut short consumes only its lead byte, so the bytes after it are decoded on their
  // own: E2 80 at the end of a text counts as two errors.
  if (s.size() < need) return {kRuneError, 1, false};
  for (size_t i = 1; i < need; ++i) {
    unsigned char c = b(i);
    unsigned char l = (i == 1) ? lo : 0x80;
    unsigned char h = (i == 1) ? hi : 0xBF;
    if (c < l || c > h) return {kRuneError, 1, false};
    r = (r << 6) | (c & 0x3F);
  }
  return {r, need, true};
}

std::u32string DecodeAll(std::string_view s) {
  std::u32string out;
  // Each rune takes at least one byte, so the byte count is an upper bound.
  out.reserve(s.size());
  while (!s.empty()) {
    auto d = DecodeRune(s);
    out.push_back(d.rune);
    s.remove_prefix(d.size);
  }
  return out;
}

void AppendRune(std::string& out, char32_t r) {
  if ((r >= 0xD800 && r <= 0xDFFF) || r > 0x10FFFF) r = kRuneError;
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    // The lead byte carries the high bits and each following byte six more: U+00E9 gives C0 | 3 =
    // C3 and 80 | 29 = A9.
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

std::string EncodeRune(char32_t r) {
  std::string s;
  AppendRune(s, r);
  return s;
}

size_t FirstInvalidUTF8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto d = DecodeRune(s.substr(i));
    if (!d.valid) return i;
    i += d.size;
  }
  return std::string_view::npos;
}

bool ValidUTF8(std::string_view s) { return FirstInvalidUTF8(s) == std::string_view::npos; }

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  while (!s.empty()) {
    s.remove_prefix(DecodeRune(s).size);
    ++n;
  }
  return n;
}

// A value above U+10FFFF counts as unassigned, so IsPrint, IsControl and IsFormat all answer false
// for it.
static utf8proc_category_t Category(char32_t r) {
  if (r > 0x10FFFF) return UTF8PROC_CATEGORY_CN;
  return utf8proc_category(static_cast<utf8proc_int32_t>(r));
}

bool IsPrint(char32_t r) {
  // The space has a separator category, which the list below leaves out, so it needs its own test.
  // Other separators, such as U+00A0, are not printable here.
  if (r == U' ') return true;
  switch (Category(r)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

bool IsControl(char32_t r) { return Category(r) == UTF8PROC_CATEGORY_CC; }
bool IsFormat(char32_t r) { return Category(r) == UTF8PROC_CATEGORY_CF; }

bool ContainsControl(std::string_view s) {
  while (!s.empty()) {
    DecodedRune d = DecodeRune(s);
    // The test is on the decoded rune: C2 85 is the control U+0085, while a lone byte 85 is
    // invalid and does not count.
    if (d.valid && (d.rune <= 0x1F || (d.rune >= 0x7F && d.rune <= 0x9F))) return true;
    s.remove_prefix(d.size);
  }
  return false;
}

bool IsSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// The clusters are views into `s`, so they are valid only as long as its bytes; joined in order
// they give `s` back. An empty text has none.
std::vector<std::string_view> Graphemes(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0, i = 0;
  utf8proc_int32_t state = 0;
  char32_t prev = 0;
  bool first = true;
  while (i < s.size()) {
    auto d = DecodeRune(s.substr(i));
    // `state` has to live across the loop, since some breaks depend on more than the two
    // neighbouring runes, as with pairs of regional indicators that form flags.
    if (!first && utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                                   static_cast<utf8proc_int32_t>(d.rune), &state)) {
      out.push_back(s.substr(start, i - start));
      start = i;
    }
    first = false;
    prev = d.rune;
    i += d.size;
  }
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

// A cluster is as wide as its first rune, so "e" followed by a combining accent takes one cell.
size_t DisplayWidth(std::string_view s) {
  size_t total = 0;
  for (std::string_view g : Graphemes(s)) {
    int w = 0;
    std::string_view rest = g;
    bool emojiPresentation = false;
    bool firstRune = true;
    while (!rest.empty()) {
      auto d = DecodeRune(rest);
      rest.remove_prefix(d.size);
      if (d.rune == 0xFE0F) emojiPresentation = true;
      if (firstRune) {
        w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(d.rune));
        firstRune = false;
      }
    }
    // U+FE0F asks for the emoji form of the character, which takes two cells even where the first
    // rune alone takes one.
    if (emojiPresentation && w == 1) w = 2;
    // A negative width would become a huge number in the cast below.
    if (w < 0) w = 0;
    total += static_cast<size_t>(w);
  }
  return total;
}

std::string ToLowerSimple(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    auto d = DecodeRune(s);
    if (!d.valid) {
      // The raw byte is copied, since AppendRune would turn it into the three bytes of U+FFFD.
      out.push_back(s[0]);
    } else {
      AppendRune(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d.rune))));
    }
    s.remove_prefix(d.size);
  }
  return out;
}

std::string NormalizeNFC(std::string_view s) {
  if (!ValidUTF8(s)) return std::string(s);
  utf8proc_uint8_t* out = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(std::string(s).c_str()));
  if (!out) return std::string(s);
  std::string r(reinterpret_cast<char*>(out));
  // utf8proc allocates the result with malloc and leaves it to the caller, so it is freed once
  // copied.
  std::free(out);
  return r;
}

}  // namespace vestak::platform
