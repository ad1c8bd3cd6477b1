/*
 * Checks the stylesheet scanner from single selectors up to whole sheets. The first tests call the
 * small text and selector helpers directly; the later ones run parseStylesheetTokens and look
 * names up in its dark and light stores. A stored entry pairs a value with a priority, and the
 * defaults sit at priority 0, so the printed priority tells whether a rule or a default supplied
 * the value. The last test reads a real sheet from below VESTAK_SOURCE_DIR and so needs the source
 * tree.
 */
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/social/stylesheet_scanner.hpp"

namespace vestak::social {
namespace {

TEST(StylesheetScannerTest, ClassifiesTheCommonSelectorForms) {
  struct Case {
    const char* selector;
    // Scheme of the media rule around the selector; kSchemeNone stands for no such rule.
    int enclosing;
    int kind;  // kSchemeNone: ignored
    int priority;
  };
  // A lone root selector scores 1, or 2 inside a dark media rule; a data-theme match scores 2
  // alone and 3 together with a root. A selector for one scheme inside a media rule for the other
  // is ignored, as [data-theme=light] under dark shows.
  const Case cases[] = {
      {"html", kSchemeNone, kSchemeBoth, 1},
      {":root", kSchemeNone, kSchemeBoth, 1},
      {":host", kSchemeNone, kSchemeBoth, 1},
      {":root:not([data-theme])", kSchemeNone, kSchemeBoth, 1},
      {"html:root", kSchemeNone, kSchemeBoth, 2},
      {":ROOT", kSchemeNone, kSchemeBoth, 1},
      {":root", kSchemeDark, kSchemeDark, 2},
      {"[data-theme=dark]", kSchemeNone, kSchemeDark, 2},
      {"[data-theme=\"light\"]", kSchemeNone, kSchemeLight, 2},
      {"[data-theme=light]", kSchemeDark, kSchemeNone, 0},
      {":root[data-theme=dark]", kSchemeNone, kSchemeDark, 3},
      {"html[data-theme='dark']", kSchemeNone, kSchemeDark, 3},
      {":host([data-theme=dark])", kSchemeNone, kSchemeDark, 3},
      {":host([data-theme=dark])", kSchemeDark, kSchemeDark, 3},
      {":root:not([data-theme=light])", kSchemeNone, kSchemeDark, 2},
      {":root:not([data-theme=dark])", kSchemeNone, kSchemeLight, 2},
      {":root:not([data-theme=dark])", kSchemeDark, kSchemeNone, 0},
      {":root .x", kSchemeNone, kSchemeNone, 0},
      {":root.x", kSchemeNone, kSchemeNone, 0},
      {"body", kSchemeNone, kSchemeNone, 0},
      {".dark", kSchemeNone, kSchemeNone, 0},
      {":not([data-theme=dark])", kSchemeNone, kSchemeNone, 0},
      {"[data-theme]", kSchemeNone, kSchemeNone, 0},
      {"[data-theme~=dark]", kSchemeNone, kSchemeNone, 0},
      {":host(.x)", kSchemeNone, kSchemeNone, 0},
      {":rooted", kSchemeNone, kSchemeNone, 0},
      {"htmlx", kSchemeNone, kSchemeNone, 0},
  };
  for (const Case& c : cases) {
    auto cls = classifySelector(c.selector, c.enclosing);
    if (c.kind == kSchemeNone) {
      EXPECT_FALSE(cls.has_value()) << c.selector << " in " << c.enclosing;
      continue;
    }
    // An assertion, because the next lines dereference the optional; a missing class ends the
    // whole test here.
    ASSERT_TRUE(cls.has_value()) << c.selector << " in " << c.enclosing;
    EXPECT_EQ(cls->kind, c.kind) << c.selector;
    EXPECT_EQ(cls->priority, c.priority) << c.selector;
  }
}

TEST(StylesheetScannerTest, SelectorListsPreferTheSchemedSelectors) {
  // The light entry (2) and the dark entry (3) join to both schemes, and the highest priority, 3,
  // counts for the list.
  auto both = classifySelectorList(":root, [data-theme=light], :root[data-theme=dark]", kSchemeNone);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->kind, kSchemeBoth);
  EXPECT_EQ(both->priority, 3);
  // The plain :root would cover both schemes at 1, but it must not widen the result once a schemed
  // selector is in the list.
  auto dark = classifySelectorList(":root, html[data-theme=dark], .x", kSchemeNone);
  ASSERT_TRUE(dark);
  EXPECT_EQ(dark->kind, kSchemeDark);
  EXPECT_EQ(dark->priority, 3);
  EXPECT_FALSE(classifySelectorList("body, .x", kSchemeNone));
}

TEST(StylesheetScannerTest, CommentsGoButQuotedTextStays) {
  // The comment leaves one space behind, so the words on either side do not join.
  EXPECT_EQ(stripCSSComments("a/* x */b"), "a b");
  EXPECT_EQ(stripCSSComments("a{content:\"/* not */\"}"), "a{content:\"/* not */\"}");
  // The escaped quote does not end the string, so the comment opener after it is still text.
  EXPECT_EQ(stripCSSComments("a{content:'it\\'s /*'}b"), "a{content:'it\\'s /*'}b");
  // An unclosed comment swallows the rest of the sheet, here the second rule.
  EXPECT_EQ(stripCSSComments(":root{--a:1}/* never closed :root{--b:2}"), ":root{--a:1}");
}

TEST(StylesheetScannerTest, TextScannersRespectQuotesAndNesting) {
  // Pieces come back trimmed, and the comma at the end yields an empty last piece.
  EXPECT_THAT(splitTopLevel("a, rgb(1, 2, 3) ,'x,y', [a,b],", ','),
              ::testing::ElementsAre("a", "rgb(1, 2, 3)", "'x,y'", "[a,b]", ""));
  EXPECT_THAT(splitTopLevel("", ';'), ::testing::ElementsAre(""));
  EXPECT_THAT(splitTopLevelWhitespace(" #fff  rgb(0 0 0)\t50% "), ::testing::ElementsAre("#fff", "rgb(0 0 0)", "50%"));
  auto split = splitFirstTopLevelComma("--a, var(--b, #fff)");
  EXPECT_TRUE(split.found);
  EXPECT_EQ(split.before, "--a");
  // Unlike splitTopLevel, this split keeps the blank after the comma.
  EXPECT_EQ(split.after, " var(--b, #fff)");
  // The quoted brace at 5 and the semicolon in parentheses at 9 are passed over; the brace at 11
  // is the first at top level.
  auto stop = scanToBraceOrSemicolon("a[x='{'](;){", 0);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->second, '{');
  EXPECT_EQ(stop->first, 11u);
  // The scan starts inside the block: the pair at 1 and 3 cancels out, so the brace at 5 closes
  // it.
  EXPECT_EQ(findMatchingBrace("a{b}c}d", 0), 5u);
  EXPECT_EQ(findMatchingBrace("{'}'", 0), 4u);  // unclosed: the length
}

TEST(StylesheetScannerTest, ImportantIsStrippedOnlyAtTheEnd) {
  EXPECT_EQ(stripImportant("#fff !IMPORTANT  "), std::make_pair(std::string("#fff"), true));
  // With text after the mark the value comes back whole and the flag stays false.
  EXPECT_EQ(stripImportant("#fff !important x"), std::make_pair(std::string("#fff !important x"), false));
}

// Stores of a hand-written theme sheet with nested media rules, layers,
// supports blocks, skipped at-rules and broken rules.
TEST(StylesheetScannerTest, RecordsCustomPropertiesPerSchemeWithPriorities) {
  const char* css = R"css(
@charset "utf-8";
@import url("x.css");
@layer base {
  :root { --mu-primary: #111111; --brand: #abcdef; color: red; }
  @supports (color: red) {
    [data-theme=dark] { --mu-primary: #222222 }
  }
}
@media screen and (prefers-color-scheme: dark) {
  :root { --mu-color: #333333; }
  @media (prefers-color-scheme: light) { :root { --mu-color: #999999; } }
  @media (min-width: 40em) { :root { --mu-color: #888888; } }
}
@media (min-width: 40em) { :root { --mu-h1-color: #777777; } }
@font-face { --mu-muted-color: #666666; }
@keyframes k { from { --mu-muted-color: #555555; } }
:root:not([data-theme=dark]) { --mu-muted-color: #444444 !important; }
:root { --mu-muted-color: #000000; }
} stray;
.card { --mu-card-background-color: #123123; }
:root { --empty: ; --brand: #fedcba }
)css";
  stylesheetTokens t = parseStylesheetTokens(css);
  // Joins value and priority, as in "#222222/2", so that one comparison checks both.
  auto value = [](const tokenStore& s, const char* name) {
    const tokenEntry* e = s.find(name);
    return e ? e->value + "/" + std::to_string(e->priority) : std::string("absent");
  };
  // The supports block and the layer are looked into, and the attribute rule at 2 beats :root at
  // 1.
  EXPECT_EQ(value(t.dark, "--mu-primary"), "#222222/2");
  EXPECT_EQ(value(t.light, "--mu-primary"), "#111111/1");
  // Inside the dark rule, both the nested light rule and the nested width rule must leave #333333
  // alone.
  EXPECT_EQ(value(t.dark, "--mu-color"), "#333333/2");
  EXPECT_EQ(value(t.light, "--mu-color"), "#373c44/0");
  EXPECT_EQ(value(t.dark, "--mu-h1-color"), "#f0f1f3/0");
  // An important mark adds 10 to the selector's 2, and the rule covers light alone, so dark takes
  // the later :root value at 1.
  EXPECT_EQ(value(t.light, "--mu-muted-color"), "#444444/12");
  EXPECT_EQ(value(t.dark, "--mu-muted-color"), "#000000/1");
  EXPECT_EQ(value(t.dark, "--mu-card-background-color"), "#181c25/0");
  EXPECT_EQ(value(t.light, "--mu-card-background-color"), "var(--mu-background-color)/0");
  EXPECT_EQ(value(t.dark, "--brand"), "#fedcba/1");  // the later rule wins a tie
  EXPECT_EQ(value(t.dark, "--empty"), "absent");
}

TEST(StylesheetScannerTest, HostileNestingAndBrokenInputNeverFail) {
  std::string deep;
  // Each round opens two blocks and closes none, which makes 40000 levels before the :root rule.
  for (int i = 0; i < 20000; ++i) deep += "@layer a{@media (prefers-color-scheme:dark){";
  deep += ":root{--mu-primary:#ff0000}";
  stylesheetTokens t = parseStylesheetTokens(deep);
  EXPECT_EQ(t.dark.find("--mu-primary")->value, "#01aaff");  // too deep to be read

  std::string selector(100000, '(');
  stylesheetTokens t2 = parseStylesheetTokens(":host(" + selector + "{--x:1}\"unterminated {");
  EXPECT_EQ(t2.dark.find("--x"), nullptr);
  std::string hosts;
  for (int i = 0; i < 5000; ++i) hosts += ":host(";
  // Nothing is compared here: the call passes by returning from 5000 nested :host() levels.
  parseStylesheetTokens(hosts + std::string(5000, ')') + "{--y:#fff}");
}

TEST(StylesheetScannerTest, TheStarterSiteStylesheetLeavesTheDefaults) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/swatches/pages/style.css");
  std::stringstream css;
  css << in.rdbuf();
  // A file that failed to open would read as empty text and could pass the checks below, so it has
  // to fail here.
  ASSERT_FALSE(css.str().empty());
  stylesheetTokens t = parseStylesheetTokens(css.str());
  // The counts show that the sheet added no name; priority 0 shows that no dark default was
  // replaced.
  EXPECT_EQ(t.dark.entries.size(), 9u);
  EXPECT_EQ(t.light.entries.size(), 9u);
  for (const auto& [name, entry] : t.dark.entries) EXPECT_EQ(entry.priority, 0) << name;
}

}  // namespace
}  // namespace vestak::social
