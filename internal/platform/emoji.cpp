/*
 * Cuts emoji off the end of a text by decoding it to code points, moving an end index backwards
 * and encoding what is left. StripTrailingEmoji takes white space and one cluster in turn until no
 * cluster is found. The cluster step handles keycaps, tag sequences, flags and joined sequences,
 * and leaves a single emoji with its selectors and modifier to the atom step. Both steps return
 * the new length, and an unchanged length means that nothing was found.
 */
#include "internal/platform/emoji.hpp"

#include "internal/platform/utf8.hpp"

namespace vestak::platform {

namespace {

struct runeRange {
  char32_t lo, hi;
};

bool inRanges(char32_t c, std::initializer_list<runeRange> ranges) {
  for (const runeRange& r : ranges) {
    if (c >= r.lo && c <= r.hi) return true;
  }
  return false;
}

bool isVariationSelector(char32_t c) { return c == 0xFE0E || c == 0xFE0F; }
bool isEmojiModifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isKeycapBase(char32_t c) { return c == '#' || c == '*' || (c >= '0' && c <= '9'); }
bool isTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007E; }

constexpr char32_t kKeycap = 0x20E3, kJoiner = 0x200D, kCancelTag = 0xE007F;

}  // namespace

// The ranges may overlap, as one match is enough. 0x1F000 to 0x1F2FF takes in the regional
// indicators, so the cluster step tests for flags before it tries an atom; otherwise a flag would
// go one half at a time.
bool isEmojiBase(char32_t c) {
  return inRanges(c, {{0x1F300, 0x1F5FF}, {0x1F600, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
                      {0x1FA00, 0x1FAFF}, {0x2600, 0x26FF},   {0x2700, 0x27BF},   {0x1F000, 0x1F2FF},
                      {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x231A, 0x231B},   {0x23E9, 0x23F3},
                      {0x23F8, 0x23FA},   {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},
                      {0x2B55, 0x2B55}});
}

// These count as emoji only when a variation selector ends the text after them, so the atom step
// needs both signs.
bool isTextDefaultEmoji(char32_t c) {
  return inRanges(c, {{0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122},
                      {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x2328, 0x2328}, {0x23CF, 0x23CF},
                      {0x24C2, 0x24C2}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE},
                      {0x2934, 0x2935}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299}});
}

size_t stripOneTrailingEmojiAtom(const char32_t* L, size_t n) {
  size_t a = n;
  bool selector = false, modifier = false;
  while (a > 0 && isVariationSelector(L[a - 1])) {
    --a;
    selector = true;
  }
  // Modifiers also lie in the base range 0x1F300 to 0x1F5FF. Taken as the emoji itself, a modifier
  // would be removed alone and its base left for a later pass.
  if (a > 0 && isEmojiModifier(L[a - 1])) {
    --a;
    while (a > 0 && isVariationSelector(L[a - 1])) --a;
    modifier = true;
  }
  if (a > 0 && (isEmojiBase(L[a - 1]) || (selector && isTextDefaultEmoji(L[a - 1])))) return a - 1;
  // Nothing removable stands before the marks, so they go and the character stays: a with U+1F3FD
  // shrinks from 2 to 1.
  if (selector || modifier) return a;
  return n;
}

size_t stripOneTrailingEmojiCluster(const char32_t* L, size_t n) {
  if (n == 0) return 0;
  char32_t last = L[n - 1];
  // Read from the end: the keycap mark, at most one selector, then the digit, # or *. The three
  // code points 1, U+FE0F, U+20E3 shrink to 0; after a letter the letter stays.
  if (last == kKeycap) {
    size_t r = n - 1;
    if (r > 0 && isVariationSelector(L[r - 1])) --r;
    if (r > 0 && isKeycapBase(L[r - 1])) return r - 1;
    return r;
  }
  if (last == kCancelTag) {
    size_t r = n - 1;
    while (r >= 1 && isTag(L[r - 1])) --r;
    if (r == 0) return 0;
    if (isEmojiBase(L[r - 1])) return r - 1;
    return r;
  }
  if (isRegionalIndicator(last)) {
    if (n - 1 > 0 && isRegionalIndicator(L[n - 2])) return n - 2;
    return n - 1;
  }
  if (last == kJoiner) return n - 1;
  size_t r = stripOneTrailingEmojiAtom(L, n);
  if (r == n) return n;
  // A joiner ties the removed atom to the one before it, so the walk goes on: three emoji with two
  // joiners shrink from 5 to 4, then 2, then 0.
  while (r > 0 && L[r - 1] == kJoiner) {
    size_t s = stripOneTrailingEmojiAtom(L, r - 1);
    // No emoji stands before this joiner: the joiner goes, the character stays.
    if (s == r - 1) return r - 1;
    r = s;
  }
  return r;
}

std::string StripTrailingEmoji(std::string_view text) {
  std::u32string cps = platform::DecodeAll(text);
  size_t n = cps.size();
  while (n > 0) {
    while (n > 0 && platform::IsSpace(cps[n - 1])) --n;
    if (n == 0) break;
    size_t m = stripOneTrailingEmojiCluster(cps.data(), n);
    // Every other pass shortens n, so the loop ends.
    if (m == n) break;
    n = m;
  }
  std::string out;
  for (size_t i = 0; i < n; ++i) platform::AppendRune(out, cps[i]);
  return out;
}

}  // namespace vestak::platform
