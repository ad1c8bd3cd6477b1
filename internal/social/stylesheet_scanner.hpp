#pragma once
// A small, forgiving scanner of CSS: it strips comments, walks nested
// blocks and the colour-scheme media rules, recognises root-level theme
// selectors and records custom-property declarations into one token store
// per colour scheme. Its byte-wise text scanners (top-level splits, brace
// and parenthesis matching) also serve the colour expressions and the icon
// sanitiser's style rebuilding. No stylesheet content makes it fail.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/social/palette.hpp"

namespace vestak::social {

/// The dark and the light store of a stylesheet.
struct stylesheetTokens {
  tokenStore dark;
  tokenStore light;
};
stylesheetTokens parseStylesheetTokens(std::string_view css);

/// The text with every comment replaced by one blank; an unterminated
/// comment ends the text. Quoted runs are copied untouched.
std::string stripCSSComments(std::string_view css);

/// The position and byte of the first "{" or ";" at parenthesis and
/// bracket depth 0 outside quoted runs, from `start`.
std::optional<std::pair<size_t, char>> scanToBraceOrSemicolon(std::string_view s, size_t start);
/// The position of the "}" closing a block whose body starts at `start`
/// (the text's length when unclosed). Quoted runs are skipped.
size_t findMatchingBrace(std::string_view s, size_t start);
/// The same for ")" after an opening "(" just before `start`.
size_t findMatchingParen(std::string_view s, size_t start);
/// The parts between separators at depth 0 outside quoted runs, trimmed;
/// empty parts stay, and an empty text gives one empty part.
std::vector<std::string> splitTopLevel(std::string_view s, char sep);
/// The text before and after the first top-level comma (untrimmed), and
/// whether there was one.
struct commaSplit {
  std::string before;
  std::string after;
  bool found = false;
};
commaSplit splitFirstTopLevelComma(std::string_view s);
/// The non-empty runs between white space at parenthesis depth 0.
std::vector<std::string> splitTopLevelWhitespace(std::string_view s);

// The pieces of the reader, exposed for their tests.

/// What a selector or selector list yields: a scheme kind and a priority.
struct selectorClass {
  int kind = kSchemeNone;
  int priority = 0;
};
/// The scheme of a "prefers-color-scheme" media prelude inside a block of
/// scheme `enclosing`, or none.
std::optional<int> parseMediaColorScheme(std::string_view prelude, int enclosing);
std::optional<selectorClass> classifySelector(std::string_view selector, int enclosing);
std::optional<selectorClass> classifySelectorList(std::string_view prelude, int enclosing);

/// A `data-theme` attribute selector: bare, or with the value dark or light.
enum class dataThemeAttr { none, bare, light, dark };
dataThemeAttr parseDataThemeAttr(std::string_view text);

/// The value without a trailing "!important", and whether it had one.
std::pair<std::string, bool> stripImportant(std::string_view value);

}  // namespace vestak::social
