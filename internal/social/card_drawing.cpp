/*
 * Wraps and cuts text for cards, works out their colours and glint timing, and shortens counts,
 * keeping no state between calls. WrapText and wrapTextCells run the same wrapping code and differ
 * in the measuring function they hand down, so a limit means code points in one and display cells
 * in the other. Text is split into words, words into pieces a line may end after, and pieces are
 * packed greedily into lines; a cut text has its last line passed through ellipsisWithin. The
 * colour functions work on hex strings and have a fallback for input that does not parse.
 */
#include "internal/social/card_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <openssl/sha.h>

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/social/theme.hpp"

namespace vestak::social {

namespace {

// glintTiming takes an entry by hash modulo 12, so the order and number of entries decide what a
// given name gets: moving one changes the timing of existing cards.
constexpr double kGlintDurations[12] = {16.3, 17.3, 18.1, 18.7, 19.3, 19.9, 20.9, 21.1, 22.3, 22.7, 23.3, 23.9};

uint64_t bigEndian64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

size_t runes(std::string_view s) { return platform::RuneCount(s); }
size_t cells(std::string_view s) { return platform::DisplayWidth(s); }

using measureFn = size_t (*)(std::string_view);

// The longest prefix of `s` that measures at most `n`.
std::string prefixWithin(std::string_view s, size_t n, measureFn measure) {
  // `best` follows `i` only after a whole character has fitted, so the cut can't fall inside one.
  // With n = 5 cells, 日本語 adds up to 2, 4, 6 and yields 日本.
  size_t i = 0, best = 0, used = 0;
  while (i < s.size()) {
    auto r = platform::DecodeRune(s.substr(i));
    size_t len = r.size == 0 ? 1 : r.size;
    used += measure(s.substr(i, len));
    i += len;
    if (used > n) break;
    best = i;
  }
  return std::string(s.substr(0, best));
}

std::string shorten(const std::string& word, size_t maxUnits, measureFn measure) {
  // maxUnits must be at least 1, since the subtraction below is unsigned; wrapMeasured deals with
  // limits of 0 and less before it gets here.
  if (measure(word) <= maxUnits) return word;
  if (maxUnits == 1) return std::string(kEllipsis);
  return prefixWithin(word, maxUnits - 1, measure) + std::string(kEllipsis);
}

std::string ellipsisWithin(std::string_view line, int maxUnits, measureFn measure) {
  std::u32string r = platform::DecodeAll(line);
  while (!r.empty() && (platform::IsSpace(r.back()) || r.back() == ',' || r.back() == ';' || r.back() == ':')) r.pop_back();
  std::string s;
  for (char32_t c : r) platform::AppendRune(s, c);
  // Text that already ends in the ellipsis comes back without a length check, so shorten's result
  // passes through wrapMeasured's last step unchanged.
  if (!r.empty() && r.back() == U'\u2026') return s;
  if (maxUnits < 2) return std::string(kEllipsis);
  // One unit is kept for the ellipsis. The second trim is for a cut that lands just after a space.
  if (measure(s) >= static_cast<size_t>(maxUnits)) {
    return std::string(platform::TrimUnicodeSpace(prefixWithin(s, static_cast<size_t>(maxUnits) - 1, measure))) + std::string(kEllipsis);
  }
  return s + std::string(kEllipsis);
}

// A piece of text a line may end after; `spaced` when a space parts it
// from the piece before.
struct breakPiece {
  std::string text;
  bool spaced = true;
};

bool isWideRune(char32_t c) {
  std::string s;
  platform::AppendRune(s, c);
  return platform::DisplayWidth(s) >= 2;
}

// Closing marks of wide scripts that stay on the line of the character
// before them.
bool staysWithPrevious(char32_t c) {
  static constexpr std::u32string_view kClosing = U"、。，．）」』】〉》"
                                                  U"！？：；ー・…";
  return kClosing.find(c) != std::u32string_view::npos;
}

// The words as pieces. Wide scripts (Chinese, Japanese, Korean) write no
// spaces between words and break between characters: a word holding a
// wide character may end a line before or after each of them; a run of
// narrow characters stays whole.
std::vector<breakPiece> breakPieces(const std::vector<std::string>& words) {
  std::vector<breakPiece> out;
  for (const std::string& w : words) {
    std::u32string r = platform::DecodeAll(w);
    if (std::none_of(r.begin(), r.end(), isWideRune)) {
      out.push_back({w, true});
      continue;
    }
    std::string token;
    bool first = true, prevWide = false;
    for (char32_t c : r) {
      bool wide = isWideRune(c);
      // A piece ends before a wide character and after one, unless a closing mark follows. Go言語
      // becomes Go, 言, 語; only the first piece of a word is marked as spaced.
      if (!token.empty() && (wide || prevWide) && !staysWithPrevious(c)) {
        out.push_back({token, first});
        first = false;
        token.clear();
      }
      platform::AppendRune(token, c);
      prevWide = wide;
    }
    if (!token.empty()) out.push_back({token, first});
  }
  return out;
}

std::vector<std::string> wrapMeasured(std::string_view text, int maxChars, int maxLines, measureFn measure) {
  std::vector<std::string> lines;
  if (maxLines <= 0) return lines;
  std::vector<std::string_view> fields = platform::SplitUnicodeFields(text);
  std::vector<std::string> words(fields.begin(), fields.end());
  if (words.empty()) return lines;
  // Without a width limit the words are joined by single spaces into one line, whatever positive
  // value maxLines has.
  if (maxChars <= 0) {
    std::string all;
    for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
    lines.push_back(all);
    return lines;
  }
  const std::vector<breakPiece> pieces = breakPieces(words);
  const size_t M = static_cast<size_t>(maxChars), N = static_cast<size_t>(maxLines);
  std::string cur;
  bool truncated = false;
  for (size_t idx = 0; idx < pieces.size(); ++idx) {
    const std::string& w = pieces[idx].text;
    const std::string sep = pieces[idx].spaced ? " " : "";
    if (cur.empty()) {
      if (measure(w) <= M) {
        cur = w;
        continue;
      }
      if (lines.size() + 1 >= N) {
        cur = shorten(w, M, measure);
        truncated = true;
        break;
      }
      lines.push_back(shorten(w, M, measure));
      if (idx + 1 < pieces.size() && lines.size() == N) {
        truncated = true;
        break;
      }
      continue;
    }
    if (measure(cur) + sep.size() + measure(w) <= M) {
      cur += sep + w;
      continue;
    }
    // The last allowed line is full. `cur` stays as it is and is pushed and marked after the loop:
    // "Bespoke project" at 15 by 1 becomes "Bespoke projec…".
    if (lines.size() + 1 >= N) {
      truncated = true;
      break;
    }
    lines.push_back(cur);
    cur = measure(w) > M ? shorten(w, M, measure) : w;
  }
  if (!cur.empty() && lines.size() < N) lines.push_back(cur);
  if (truncated && !lines.empty()) lines.back() = ellipsisWithin(lines.back(), maxChars, measure);
  return lines;
}

}  // namespace

Palette normalizePalette(const Palette& palette, const Palette& defaults) {
  Palette out;
  for (const paletteRole& role : paletteRoles()) {
    const std::string& v = palette.*role.field;
    out.*role.field = platform::TrimUnicodeSpace(v).empty() ? defaults.*role.field : v;
  }
  return out;
}

std::string cardBorder(const Palette& palette) {
  if (auto c = parseHexColor(palette.CardBackground)) {
    // In thousandths, so that a grey of 128 is exactly at the threshold.
    if (299 * c->r + 587 * c->g + 114 * c->b < 128000) return mixHex("#ffffff", palette.MutedBorder, 0.12);
  }
  return palette.MutedBorder;
}

std::string mixHex(std::string_view toward, std::string_view base, double weight) {
  auto t = parseHexColor(toward);
  // An input that does not parse gives the other one back as written, so the result can be a short
  // form such as #fff or no colour at all.
  if (!t) return std::string(base);
  auto b = parseHexColor(base);
  if (!b) return std::string(toward);
  double w = std::clamp(weight, 0.0, 1.0);
  rgbColor out{b->r * (1 - w) + t->r * w, b->g * (1 - w) + t->g * w, b->b * (1 - w) + t->b * w, 1};
  return out.hex();
}

std::string contrastOnFill(std::string_view fill) {
  auto c = parseHexColor(fill);
  if (!c) return "#ffffff";
  auto lin = [](double ch) {
    double v = ch / 255;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // Relative luminance from linearised channels. #0172ad comes to about 0.15 and gets white,
  // #01aaff to about 0.36 and gets the dark text.
  double L = 0.2126 * lin(c->r) + 0.7152 * lin(c->g) + 0.0722 * lin(c->b);
  return L > 0.35 ? "#111418" : "#ffffff";
}

glint glintTiming(std::string_view name) {
  std::string key = platform::ToLowerSimple(platform::TrimUnicodeSpace(name));
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
  // Bytes 0 to 7 of the digest pick the cycle, bytes 8 to 15 a start in thousandths of it.
  double duration = kGlintDurations[bigEndian64(digest) % 12];
  double fraction = static_cast<double>(bigEndian64(digest + 8) % 1000);
  double raw = std::round(fraction / 1000 * duration * 10) / 10;
  // A negative delay starts a CSS animation part-way through. Rounding can give 0.0 to 0.2, which
  // the floor lifts to 0.3.
  if (raw < 0.3) raw = 0.3;
  return glint{duration, -raw};
}

std::vector<std::string> WrapText(std::string_view text, int maxChars, int maxLines) {
  return wrapMeasured(text, maxChars, maxLines, runes);
}

std::vector<std::string> wrapTextCells(std::string_view text, int maxCells, int maxLines) {
  return wrapMeasured(text, maxCells, maxLines, cells);
}

std::string appendEllipsis(std::string_view line, int maxChars) { return ellipsisWithin(line, maxChars, runes); }

std::string formatOneDecimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string formatCount(long long count) {
  if (count < 0) count = 0;
  // The unit is chosen before rounding, so 999950 stays in thousands and reads 1000.0k.
  if (count >= 1000000) return formatOneDecimal(static_cast<double>(count) / 1000000) + "M";
  if (count >= 100000) return formatOneDecimal(static_cast<double>(count) / 1000) + "k";
  std::string digits = std::to_string(count);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace vestak::social
