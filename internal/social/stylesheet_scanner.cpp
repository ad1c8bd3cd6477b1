/*
 * Reads the custom properties of a stylesheet into a dark and a light token store.
 * parseStylesheetTokens fills both stores with defaults, strips comments and starts blockReader,
 * which walks the blocks, descends into some at-rules, classifies selectors and records
 * declarations by priority and source order. Comments must go first, because the walker does not
 * recognise them. The text scanners pass over quoted runs with skipQuoted, so a brace or separator
 * inside a string does not count as structure. Input that cannot be read is skipped rather than
 * reported.
 */
#include "internal/social/stylesheet_scanner.hpp"

#include "internal/platform/text.hpp"
#include "internal/social/text_util.hpp"

namespace vestak::social {

namespace {

// Nested blocks and :host() selectors deeper than this are not read.
constexpr int kMaxNesting = 64;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Skips a quoted run opened at `i`; returns the position after its close
// (the text's length when unclosed).
size_t skipQuoted(std::string_view s, size_t i) {
  char q = s[i++];
  while (i < s.size()) {
    if (s[i] == '\\') {
      // An escape hides the next byte, so an escaped quote does not close the run. A backslash at
      // the very end moves the index past the text, which is why the function then returns the
      // size and not the index.
      i += 2;
      continue;
    }
    if (s[i] == q) return i + 1;
    ++i;
  }
  return s.size();
}

size_t skipWhitespace(std::string_view s, size_t i) {
  while (i < s.size() && isBlank(s[i])) ++i;
  return i;
}

// Borrows the two stores and the counter from parseStylesheetTokens, which must keep them alive
// during the walk. Nested blocks share the one counter, so declaration order holds across the
// whole stylesheet.
struct blockReader {
  tokenStore& dark;
  tokenStore& light;
  int& counter;

  void store(tokenStore& s, const std::string& name, const std::string& value, int priority, int order) {
    const tokenEntry* have = s.find(name);
    // Higher priority wins whatever the order, and equal priority goes to the later declaration:
    // an entry of priority 2 and order 1 survives a newcomer of priority 1 and order 5.
    if (!have || have->priority < priority || (have->priority == priority && order >= have->order)) {
      s.set(name, value, priority, order);
    }
  }

  void recordDeclarations(std::string_view body, int kind, int priority) {
    // Splitting at the top level keeps a semicolon inside parentheses or quotes, as in a data URL,
    // within its value.
    for (const std::string& part : splitTopLevel(body, ';')) {
      // Only the first colon separates name from value, so the value may contain more of them.
      size_t colon = part.find(':');
      if (colon == std::string::npos) continue;
      std::string name = std::string(platform::TrimUnicodeSpace(std::string_view(part).substr(0, colon)));
      std::string value = std::string(platform::TrimUnicodeSpace(std::string_view(part).substr(colon + 1)));
      if (!name.starts_with("--") || value.empty()) continue;
      auto [stripped, important] = stripImportant(value);
      // The number is taken once per declaration, so a value written to both stores has the same
      // order in each.
      int order = ++counter;
      // Selector priorities run from 1 to 3, so adding 10 puts an important declaration (11 at the
      // least) above any ordinary one.
      int prio = priority + (important ? 10 : 0);
      if (kind == kSchemeLight || kind == kSchemeBoth) {
        if (kind == kSchemeBoth) store(dark, name, stripped, prio, order);
        store(light, name, stripped, prio, order);
      } else if (kind == kSchemeDark) {
        store(dark, name, stripped, prio, order);
      }
    }
  }

  // A media block is read only if its prelude names a colour scheme that agrees with the enclosing
  // one; other media blocks are dropped whole. Layer and supports blocks are entered with the
  // scheme unchanged and their condition unevaluated. Remaining at-rules with a block, such as
  // font-face, are ignored.
  void handleAtRule(std::string_view prelude, std::string_view body, int scheme, int depth) {
    std::string lower = platform::LowerASCII(prelude);
    if (lower.starts_with("@media")) {
      if (auto found = parseMediaColorScheme(lower, scheme)) parse(body, *found, depth + 1);
      return;
    }
    if (lower.starts_with("@layer") || lower.starts_with("@supports")) parse(body, scheme, depth + 1);
  }

  // Walks one level of rules. Each pass either consumes a stray brace, a statement or a whole
  // block, or ends the loop, so the position keeps moving forward.
  void parse(std::string_view text, int scheme, int depth) {
    if (depth > kMaxNesting) return;
    size_t pos = 0;
    while (pos < text.size()) {
      pos = skipWhitespace(text, pos);
      if (pos >= text.size()) break;
      // A surplus closing brace is stepped over so that it does not become part of the next
      // selector.
      if (text[pos] == '}') {
        ++pos;
        continue;
      }
      auto stop = scanToBraceOrSemicolon(text, pos);
      if (!stop) break;
      std::string prelude = std::string(platform::TrimUnicodeSpace(text.substr(pos, stop->first - pos)));
      // A statement without a block, such as an import, ends at its semicolon and carries no
      // declarations to record.
      if (stop->second == ';') {
        pos = stop->first + 1;
        continue;
      }
      size_t bodyStart = stop->first + 1;
      size_t close = findMatchingBrace(text, bodyStart);
      std::string_view body = text.substr(bodyStart, close - bodyStart);
      // An unclosed block reports the text's length as its end. Its body then runs to the end of
      // the text, and the clamp stops the position from passing it.
      pos = close < text.size() ? close + 1 : text.size();
      if (!prelude.empty() && prelude[0] == '@') {
        handleAtRule(prelude, body, scheme, depth);
      } else if (auto cls = classifySelectorList(prelude, scheme)) {
        recordDeclarations(body, cls->kind, cls->priority);
      }
    }
  }
};

// The depth-limited selector reader behind classifySelector.
std::optional<selectorClass> classify(std::string_view selector, int enclosing, int depth) {
  // The limit is needed because each :host() argument is classified by a recursive call.
  if (depth > kMaxNesting) return std::nullopt;
  std::string s = std::string(platform::TrimUnicodeSpace(selector));
  size_t n = s.size(), i = 0;
  // R counts the parts that match the root, A is the scheme a data-theme attribute asks for, N is
  // the scheme a :not() excludes, and B records a :not() on the bare attribute.
  int R = 0, A = kSchemeNone, N = kSchemeNone;
  bool B = false;
  // A part has to end the selector or be followed by ':' or '['. This rejects longer names and
  // also descendants: "html .card" has a blank after html and yields nothing.
  auto componentEnd = [&](size_t at) { return at >= n || s[at] == ':' || s[at] == '['; };
  if (hasPrefixFold(s, "html") && componentEnd(4)) {
    ++R;
    i = 4;
  }
  if (n == 0) return std::nullopt;
  while (i < n) {
    std::string_view rest = std::string_view(s).substr(i);
    if (hasPrefixFold(rest, ":root") && componentEnd(i + 5)) {
      ++R;
      i += 5;
    } else if (hasPrefixFold(rest, ":host(")) {
      size_t close = findMatchingParen(s, i + 6);
      if (close >= n) return std::nullopt;
      std::string inner = std::string(platform::TrimUnicodeSpace(std::string_view(s).substr(i + 6, close - i - 6)));
      // The argument is read as if attached to the root: ":host([data-theme=dark])" is classified
      // as ":root[data-theme=dark]" and gives dark, while ":host(.x)" becomes ":root.x" and is
      // refused.
      auto r = classify(":root" + inner, kSchemeNone, depth + 1);
      if (!r) return std::nullopt;
      if (r->kind == kSchemeLight || r->kind == kSchemeDark) A = r->kind;
      ++R;
      i = close + 1;
    } else if (hasPrefixFold(rest, ":host") && componentEnd(i + 5)) {
      ++R;
      i += 5;
    } else if (hasPrefixFold(rest, ":not(")) {
      size_t close = findMatchingParen(s, i + 5);
      if (close >= n) return std::nullopt;
      dataThemeAttr attr = parseDataThemeAttr(std::string_view(s).substr(i + 5, close - i - 5));
      // Only a data-theme attribute is understood inside :not(); anything else makes the whole
      // selector unreadable, not just this part.
      if (attr == dataThemeAttr::none) return std::nullopt;
      if (attr == dataThemeAttr::bare) B = true;
      if (attr == dataThemeAttr::light) N = kSchemeLight;
      if (attr == dataThemeAttr::dark) N = kSchemeDark;
      i = close + 1;
    } else if (s[i] == '[') {
      size_t close = s.find(']', i);
      if (close == std::string::npos) return std::nullopt;
      // Outside :not(), the bare attribute names no scheme, so it is refused along with foreign
      // attributes.
      dataThemeAttr attr = parseDataThemeAttr(std::string_view(s).substr(i, close - i + 1));
      if (attr == dataThemeAttr::light) A = kSchemeLight;
      else if (attr == dataThemeAttr::dark) A = kSchemeDark;
      else return std::nullopt;
      i = close + 1;
    } else {
      return std::nullopt;
    }
  }
  // A :not() alone does not make a selector root-level, but a data-theme value does even without a
  // root part.
  if (R == 0 && A == kSchemeNone) return std::nullopt;
  // A requested scheme outranks an excluded one. "[data-theme=dark]" gets priority 2 and
  // ":root[data-theme=dark]" gets 3; inside a light block both give nothing, since the two
  // conditions contradict each other.
  if (A != kSchemeNone) {
    if (enclosing != kSchemeNone && enclosing != A) return std::nullopt;
    return selectorClass{A, R == 0 ? 2 : 3};
  }
  if (N != kSchemeNone) {
    // Excluding one scheme selects the other: ":root:not([data-theme=light])" is dark with
    // priority 2.
    int kind = N == kSchemeLight ? kSchemeDark : kSchemeLight;
    if (enclosing != kSchemeNone && enclosing != kind) return std::nullopt;
    return selectorClass{kind, 2};
  }
  // A plain root inside a scheme block gets 2 and so beats a plain root outside, which gets 1,
  // whichever comes first.
  if (enclosing != kSchemeNone) return selectorClass{enclosing, 2};
  // ":root" gives both schemes with priority 1, while "html:root" counts two root parts and gets
  // 2. A bare :not([data-theme]) keeps the priority at 1 in either case.
  return selectorClass{kSchemeBoth, (B || R == 1) ? 1 : 2};
}

}  // namespace

stylesheetTokens parseStylesheetTokens(std::string_view css) {
  // Starting from the defaults means that a property the stylesheet does not set keeps its default
  // value.
  stylesheetTokens out{defaultTokenStore(kSchemeDark, defaultDarkPalette()),
                       defaultTokenStore(kSchemeLight, defaultLightPalette())};
  int counter = 0;
  // The reader works on views into this string, so it has to live until parse returns.
  std::string text = stripCSSComments(css);
  blockReader reader{out.dark, out.light, counter};
  reader.parse(text, kSchemeNone, 0);
  return out;
}

std::string stripCSSComments(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  size_t i = 0;
  while (i < css.size()) {
    char c = css[i];
    if (c == '"' || c == '\'') {
      size_t end = skipQuoted(css, i);
      out.append(css.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      size_t close = css.find("*/", i + 2);
      if (close == std::string_view::npos) break;
      out.push_back(' ');
      i = close + 2;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

namespace {

// The position of the first character from `start` on, outside strings,
// parentheses and brackets, for which `stop(i, c)` holds; npos when none
// does. `stop` sees every such character but the brackets themselves.
template <typename Stop>
size_t findTopLevel(std::string_view s, size_t start, Stop stop) {
  // The depths stop at zero, so a stray closing bracket cannot drive them negative and hide the
  // rest of the text from the test.
  int paren = 0, bracket = 0;
  size_t i = start;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      i = skipQuoted(s, i);
      continue;
    }
    if (c == '(') ++paren;
    else if (c == ')') paren = paren > 0 ? paren - 1 : 0;
    else if (c == '[') ++bracket;
    else if (c == ']') bracket = bracket > 0 ? bracket - 1 : 0;
    else if (paren == 0 && bracket == 0 && stop(i, c)) return i;
    ++i;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::pair<size_t, char>> scanToBraceOrSemicolon(std::string_view s, size_t start) {
  size_t i = findTopLevel(s, start, [](size_t, char c) { return c == '{' || c == ';'; });
  if (i == std::string_view::npos) return std::nullopt;
  // The byte tells the caller whether a block or a plain statement follows.
  return std::make_pair(i, s[i]);
}

namespace {

// Depth starts at 1 because the opening byte lies before the start. For "a{b}c}" with braces, the
// inner pair takes the depth to 2 and back, and the result is 5.
size_t findMatching(std::string_view s, size_t start, char open, char close) {
  int depth = 1;
  size_t i = start;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      i = skipQuoted(s, i);
      continue;
    }
    if (c == open) ++depth;
    else if (c == close && --depth == 0) return i;
    ++i;
  }
  return s.size();
}

}  // namespace

size_t findMatchingBrace(std::string_view s, size_t start) { return findMatching(s, start, '{', '}'); }
size_t findMatchingParen(std::string_view s, size_t start) { return findMatching(s, start, '(', ')'); }

std::vector<std::string> splitTopLevel(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t partStart = 0;
  // Uses the search as a visitor: the callback always returns false, so the scan covers the whole
  // text and its result is not needed.
  findTopLevel(s, 0, [&](size_t i, char c) {
    if (c == sep) {
      out.push_back(std::string(platform::TrimUnicodeSpace(s.substr(partStart, i - partStart))));
      partStart = i + 1;
    }
    return false;
  });
  // The rest after the last separator is added even when empty, so "a;b;" gives "a", "b" and an
  // empty part.
  out.push_back(std::string(platform::TrimUnicodeSpace(s.substr(std::min(partStart, s.size())))));
  return out;
}

// Later commas stay in the second half: "--x, a, b" splits into "--x" and " a, b".
commaSplit splitFirstTopLevelComma(std::string_view s) {
  size_t i = findTopLevel(s, 0, [](size_t, char c) { return c == ','; });
  if (i == std::string_view::npos) return commaSplit{std::string(s), "", false};
  return commaSplit{std::string(s.substr(0, i)), std::string(s.substr(i + 1)), true};
}

// Keeps function calls whole: "1px rgb(0 0 0)" gives "1px" and "rgb(0 0 0)". A runStart of npos
// means that no run is open, so repeated blanks add no empty entries.
std::vector<std::string> splitTopLevelWhitespace(std::string_view s) {
  std::vector<std::string> out;
  int paren = 0;
  size_t i = 0, runStart = std::string_view::npos;
  auto flush = [&](size_t end) {
    if (runStart != std::string_view::npos && end > runStart) out.emplace_back(s.substr(runStart, end - runStart));
    runStart = std::string_view::npos;
  };
  while (i < s.size()) {
    char c = s[i];
    if (isBlank(c) && paren == 0) {
      flush(i);
      ++i;
      continue;
    }
    if (runStart == std::string_view::npos) runStart = i;
    // A quoted run joins the current run, blanks included.
    if (c == '"' || c == '\'') {
      i = skipQuoted(s, i);
      continue;
    }
    if (c == '(') ++paren;
    else if (c == ')') paren = paren > 0 ? paren - 1 : 0;
    ++i;
  }
  flush(s.size());
  return out;
}

std::optional<int> parseMediaColorScheme(std::string_view prelude, int enclosing) {
  std::string lower = platform::LowerASCII(prelude);
  size_t at = lower.find("prefers-color-scheme");
  if (at == std::string::npos) return std::nullopt;
  size_t colon = lower.find(':', at);
  if (colon == std::string::npos) return std::nullopt;
  std::string rest = std::string(platform::TrimUnicodeSpace(std::string_view(lower).substr(colon + 1)));
  int found;
  // A prefix test is enough because the closing parenthesis, and perhaps further conditions,
  // follow the keyword.
  if (rest.starts_with("dark")) found = kSchemeDark;
  else if (rest.starts_with("light")) found = kSchemeLight;
  else return std::nullopt;
  // A block that asks for the opposite of its enclosing scheme could never apply, so it yields
  // nothing.
  if (enclosing != kSchemeNone && enclosing != found) return std::nullopt;
  return found;
}

std::optional<selectorClass> classifySelector(std::string_view selector, int enclosing) {
  return classify(selector, enclosing, 0);
}

// Merges the members of a list and ignores the unreadable ones, so ".card, :root" counts as
// ":root". Light and dark together give both, at the higher of their priorities. A single scheme
// takes precedence over a member that means both: ":root, [data-theme=light]" gives light with
// priority 2.
std::optional<selectorClass> classifySelectorList(std::string_view prelude, int enclosing) {
  bool light = false, dark = false, both = false;
  int lightMax = 0, darkMax = 0, bothMax = 0;
  for (const std::string& sel : splitTopLevel(prelude, ',')) {
    auto cls = classifySelector(sel, enclosing);
    if (!cls) continue;
    if (cls->kind == kSchemeLight) {
      light = true;
      lightMax = std::max(lightMax, cls->priority);
    } else if (cls->kind == kSchemeDark) {
      dark = true;
      darkMax = std::max(darkMax, cls->priority);
    } else {
      both = true;
      bothMax = std::max(bothMax, cls->priority);
    }
  }
  if (light && dark) return selectorClass{kSchemeBoth, std::max(lightMax, darkMax)};
  if (light) return selectorClass{kSchemeLight, lightMax};
  if (dark) return selectorClass{kSchemeDark, darkMax};
  if (both) return selectorClass{kSchemeBoth, bothMax};
  return std::nullopt;
}

dataThemeAttr parseDataThemeAttr(std::string_view text) {
  std::string t = std::string(platform::TrimUnicodeSpace(text));
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return dataThemeAttr::none;
  std::string inside = std::string(platform::TrimUnicodeSpace(std::string_view(t).substr(1, t.size() - 2)));
  if (platform::EqualFoldASCII(inside, "data-theme")) return dataThemeAttr::bare;
  size_t eq = inside.find('=');
  if (eq == std::string::npos) return dataThemeAttr::none;
  // Everything before the equals sign must be the name itself, so operators such as "^=" leave an
  // extra character there and give none.
  if (!platform::EqualFoldASCII(platform::TrimUnicodeSpace(std::string_view(inside).substr(0, eq)), "data-theme")) return dataThemeAttr::none;
  std::string value = std::string(platform::TrimUnicodeSpace(std::string_view(inside).substr(eq + 1)));
  // The length check stops a lone quote from being taken as both the opening and the closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  value = platform::LowerASCII(platform::TrimUnicodeSpace(value));
  if (value == "dark") return dataThemeAttr::dark;
  if (value == "light") return dataThemeAttr::light;
  return dataThemeAttr::none;
}

std::pair<std::string, bool> stripImportant(std::string_view value) {
  std::string lower = platform::LowerASCII(value);
  // The position is found in the lowered copy but applied to the original, which relies on ASCII
  // lowering keeping every byte in place.
  size_t at = lower.rfind("!important");
  if (at == std::string::npos) return {std::string(value), false};
  // Text after the marker, whose length is 10, means it is not a trailing flag, so the value is
  // returned unchanged.
  if (!platform::Trim(std::string_view(lower).substr(at + 10)).empty()) return {std::string(value), false};
  return {std::string(platform::TrimUnicodeSpace(value.substr(0, at))), true};
}

}  // namespace vestak::social
