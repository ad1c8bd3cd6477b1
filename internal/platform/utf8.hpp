#pragma once
// UTF-8 helpers. Invalid input decodes as one U+FFFD per offending byte, the
// way a forgiving decoder walks text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vestak::platform {

inline constexpr char32_t kRuneError = 0xFFFD;

struct DecodedRune {
  char32_t rune;  // kRuneError for an invalid byte
  size_t size;    // bytes consumed: 1 for an invalid byte, 0 at the end
  bool valid;     // false when the byte at the position is not valid UTF-8
};

/// Decodes the rune at the start of `s`. An empty text gives {kRuneError, 0, false}.
DecodedRune DecodeRune(std::string_view s);
/// Decodes the whole text (one kRuneError per invalid byte).
std::u32string DecodeAll(std::string_view s);
/// Encodes one code point (surrogates and out-of-range values as U+FFFD).
void AppendRune(std::string& out, char32_t r);
std::string EncodeRune(char32_t r);
/// True when the text is valid UTF-8.
bool ValidUTF8(std::string_view s);
/// Byte offset of the first invalid byte, or npos.
size_t FirstInvalidUTF8(std::string_view s);
/// Number of code points (an invalid byte counts as one).
size_t RuneCount(std::string_view s);
/// Printable in the sense of a quoting routine: letters, marks, numbers,
/// punctuation, symbols and the ASCII space.
bool IsPrint(char32_t r);
/// Unicode general category test helpers.
bool IsControl(char32_t r);  // Cc
bool IsFormat(char32_t r);   // Cf
/// True when the text holds a control character: a code point from U+0000
/// to U+001F or from U+007F to U+009F. Bytes that are not valid UTF-8 read
/// as U+FFFD, which is no control character.
bool ContainsControl(std::string_view s);
/// True for a code point with the Unicode White_Space property (tab, line
/// feed, vertical tab, form feed, carriage return, space, U+0085, U+00A0,
/// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool IsSpace(char32_t r);
/// Display width of a text in terminal cells, grapheme cluster by cluster
/// (wide characters two cells, combining marks none).
size_t DisplayWidth(std::string_view s);
/// Splits a text into grapheme clusters.
std::vector<std::string_view> Graphemes(std::string_view s);
/// Simple (one-to-one) lower case mapping of every code point.
std::string ToLowerSimple(std::string_view s);
/// NFC normalisation; invalid UTF-8 comes back unchanged.
std::string NormalizeNFC(std::string_view s);

}  // namespace vestak::platform
