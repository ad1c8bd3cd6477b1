/*
 * Runs ExtractTheme against stylesheets written below a temporary project root and compares the
 * resulting colours of both schemes. The fixture tests write pages/style.css first and extract
 * afterwards, so each extraction sees the file the previous step left behind. The last test skips
 * the disk and calls parseHexColor and resolveColorExpr directly with an empty token store.
 * Expected values are lower-case six-digit colours, the form in which a Theme holds them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/social/theme.hpp"

namespace vestak::social {
namespace {

using ThemeTest = files::RootedDirTest;

// Reads whatever pages/style.css is on disk at the time of the call, so a test has to write the
// file before calling it. A failed extraction is recorded without ending the test, and the empty
// Theme returned then makes the caller's comparisons fail too.
Theme extract(files::RootedDirTest& t, const platform::RootFS& root, const std::string& css,
              const model::SocialSettings* social = nullptr) {
  auto r = ExtractTheme(&root, "pages", social);
  EXPECT_TRUE(r.ok()) << r.error().Message();
  return r.ok() ? *r : Theme{};
}

TEST_F(ThemeTest, NoStylesheetOrNoHandleGivesTheDefaults) {
  // Nothing has been written yet, so this covers a missing file; a null root and an empty file
  // follow, and they must end in the same defaults.
  EXPECT_EQ(extract(*this, root_, ""), DefaultTheme());
  auto none = ExtractTheme(nullptr, "", nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, DefaultTheme());
  dir_.WriteFile("pages/style.css", "");
  EXPECT_EQ(extract(*this, root_, ""), DefaultTheme());
}

// Each stylesheet against the roles it changes, by scheme.
TEST_F(ThemeTest, StylesheetsResolveToTheirRoles) {
  // The expected colours by scheme. Roles a stylesheet leaves alone repeat their default value, so
  // a declaration that leaks into the wrong scheme or role fails the case.
  struct Case {
    const char* css;
    const char* darkBackground;
    const char* darkCard;
    const char* darkPrimary;
    const char* darkPrimaryBackground;
    const char* darkText;
    const char* darkHeading;
    const char* lightBackground;
    const char* lightCard;
    const char* lightPrimary;
  };
  // Two of the values worked out: black at 25% leaves 75% for white, 0.75 * 255 = 191.25, which
  // rounds to 191, or bf in each channel. The alpha of rgba(0, 128, 255, .5) is dropped rather
  // than blended, which leaves 0080ff. Expressions that do not resolve, such as tomato, hsl() or a
  // mix whose weights sum to zero, leave the defaults in place, and so does a rule inside a
  // min-width media query.
  const Case cases[] = {
      // One root rule: both backgrounds; the light card follows, the dark card keeps its default.
      {":root{--mu-background-color:#fafafa}", "#fafafa", "#181c25", "#01aaff", "#0172ad", "#c2c7d0", "#f0f1f3",
       "#fafafa", "#fafafa", "#0172ad"},
      // The dark attribute alone: dark primary and its background.
      {"[data-theme=dark]{--mu-primary:#f00}", "#13171f", "#181c25", "#ff0000", "#ff0000", "#c2c7d0", "#f0f1f3",
       "#ffffff", "#ffffff", "#0172ad"},
      // A later dark-root rule wins the dark store only...
      {":root{--mu-primary:#111111}:root[data-theme=dark]{--mu-primary:#222222}", "#13171f", "#181c25", "#222222",
       "#222222", "#c2c7d0", "#f0f1f3", "#ffffff", "#ffffff", "#111111"},
      // ...unless the root declaration is important.
      {":root{--mu-primary:#111111!important}:root[data-theme=dark]{--mu-primary:#222222}", "#13171f", "#181c25",
       "#111111", "#111111", "#c2c7d0", "#f0f1f3", "#ffffff", "#ffffff", "#111111"},
      // Space-form rgb with alpha in a dark media rule; headings follow the text.
      {"@media (prefers-color-scheme: dark){:root{--mu-color:rgb(200 200 200 / 50%)}}", "#13171f", "#181c25",
       "#01aaff", "#0172ad", "#c8c8c8", "#c8c8c8", "#ffffff", "#ffffff", "#0172ad"},
      {"@media (min-width: 40em){:root{--mu-primary:#000}}", "#13171f", "#181c25", "#01aaff", "#0172ad", "#c2c7d0",
       "#f0f1f3", "#ffffff", "#ffffff", "#0172ad"},
      {":root{--brand:#0af;--mu-primary:var(--brand)}", "#13171f", "#181c25", "#00aaff", "#00aaff", "#c2c7d0",
       "#f0f1f3", "#ffffff", "#ffffff", "#00aaff"},
      // A reference cycle keeps the fallbacks.
      {":root{--a:var(--b);--b:var(--a);--mu-primary:var(--a)}", "#13171f", "#181c25", "#01aaff", "#0172ad",
       "#c2c7d0", "#f0f1f3", "#ffffff", "#ffffff", "#0172ad"},
      {":root{--mu-primary:var(--missing, rgba(0, 128, 255, .5))}", "#13171f", "#181c25", "#0080ff", "#0080ff",
       "#c2c7d0", "#f0f1f3", "#ffffff", "#ffffff", "#0080ff"},
      {":root{--mu-primary:color-mix(in srgb, black 25%, white)}", "#13171f", "#181c25", "#bfbfbf", "#bfbfbf",
       "#c2c7d0", "#f0f1f3", "#ffffff", "#ffffff", "#bfbfbf"},
      {":root{--mu-primary:color-mix(in srgb, black 0%, white 0%)}", "#13171f", "#181c25", "#01aaff", "#0172ad",
       "#c2c7d0", "#f0f1f3", "#ffffff", "#ffffff", "#0172ad"},
      {":root{--mu-background-color:light-dark(white, black)}", "#000000", "#181c25", "#01aaff", "#0172ad",
       "#c2c7d0", "#f0f1f3", "#ffffff", "#ffffff", "#0172ad"},
      {":root{--mu-primary:tomato;--mu-color:hsl(0 0% 50%)}", "#13171f", "#181c25", "#01aaff", "#0172ad", "#c2c7d0",
       "#f0f1f3", "#ffffff", "#ffffff", "#0172ad"},
      {":root{--mu-primary:#123456}/* :root{--mu-primary:#ffffff}", "#13171f", "#181c25", "#123456", "#123456",
       "#c2c7d0", "#f0f1f3", "#ffffff", "#ffffff", "#123456"},
  };
  // Each case overwrites the same file, so no declaration carries over from the case before.
  for (const Case& c : cases) {
    dir_.WriteFile("pages/style.css", c.css);
    Theme t = extract(*this, root_, c.css);
    SCOPED_TRACE(c.css);
    EXPECT_EQ(t.Dark.Background, c.darkBackground);
    EXPECT_EQ(t.Dark.CardBackground, c.darkCard);
    EXPECT_EQ(t.Dark.Primary, c.darkPrimary);
    EXPECT_EQ(t.Dark.PrimaryBackground, c.darkPrimaryBackground);
    EXPECT_EQ(t.Dark.Text, c.darkText);
    EXPECT_EQ(t.Dark.Heading, c.darkHeading);
    EXPECT_EQ(t.Light.Background, c.lightBackground);
    EXPECT_EQ(t.Light.CardBackground, c.lightCard);
    EXPECT_EQ(t.Light.Primary, c.lightPrimary);
  }
}

TEST_F(ThemeTest, OverridesApplyAfterTheStylesheet) {
  dir_.WriteFile("pages/style.css", ":root{--mu-primary:#123456}");
  model::SocialSettings s;
  // Surrounding blanks are trimmed, the three digits are doubled and the case is lowered: "  #ABC
  // " becomes #aabbcc.
  s.Accent = "  #ABC ";
  s.Background = "#010203";
  Theme dark = extract(*this, root_, "", &s);
  EXPECT_EQ(dark.Scheme, "dark");
  EXPECT_EQ(dark.Dark.Primary, "#aabbcc");
  // The accent reaches both schemes, while the background override changes just the selected one:
  // with no theme set that is dark, so the light background stays #ffffff.
  EXPECT_EQ(dark.Light.PrimaryBackground, "#aabbcc");
  EXPECT_EQ(dark.Dark.Background, "#010203");
  EXPECT_EQ(dark.Light.Background, "#ffffff");
  // The card keeps its default although the background under it was overridden.
  EXPECT_EQ(dark.Dark.CardBackground, "#181c25");

  // Switching the scheme moves the background override along with it, and the dark background
  // returns to its default.
  s.Theme = "light";
  Theme light = extract(*this, root_, "", &s);
  EXPECT_EQ(light.Scheme, "light");
  EXPECT_EQ(light.Light.Background, "#010203");
  EXPECT_EQ(light.Dark.Background, "#13171f");

  // The word is matched with its case: "Light" does not select light and the scheme stays dark.
  s.Theme = "Light";
  EXPECT_EQ(extract(*this, root_, "", &s).Scheme, "dark");

  s.Accent = "tomato";
  auto bad = ExtractTheme(&root_, "pages", &s);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "invalid social.accent colour \"tomato\"");
  // A blank accent counts as not set, so the error now comes from the background, whose five
  // digits are not a valid hex length.
  s.Accent = "  ";
  s.Background = "#12345";
  bad = ExtractTheme(&root_, "pages", &s);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "invalid social.background colour \"#12345\"");
}

TEST_F(ThemeTest, RefusedReadsFailTheExtraction) {
  // The directory itself is the link here, so the read is refused at the parent before any
  // stylesheet is looked at.
  Symlink(outside_.path(), "pages");
  auto link = ExtractTheme(&root_, "pages", nullptr);
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().Message(), "parent \"pages\" is a symlink");
  // One byte more than the limit of 524288, the smallest size that must be refused.
  dir_.WriteFile("site/style.css", std::string(524289, ' '));
  auto big = ExtractTheme(&root_, "site", nullptr);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().Message(), "\"site/style.css\" exceeds maximum size of 524288 bytes");
  auto escape = ExtractTheme(&root_, "../x", nullptr);
  ASSERT_FALSE(escape.ok());
  EXPECT_EQ(escape.error().Message(), "social pages path \"../x\" escapes project root");
}

TEST(ColorExprTest, HexFormsAndRGBForms) {
  // Short forms double each digit, and the fourth or eighth-digit alpha is parsed but left out of
  // the result: #0aF8 gives the same colour as #0af.
  EXPECT_EQ(parseHexColor("#0af")->hex(), "#00aaff");
  EXPECT_EQ(parseHexColor("#0aF8")->hex(), "#00aaff");
  EXPECT_EQ(parseHexColor("#AbCdEf80")->hex(), "#abcdef");
  // Wrong lengths, non-hex digits, a leading blank and a missing "#" are refused; trimming is not
  // the parser's job.
  for (const char* bad : {"#", "#12", "#12345", "#1234567", "#ggg", " #fff", "fff"}) {
    EXPECT_FALSE(parseHexColor(bad)) << bad;
  }
  // With an empty store no variable can resolve, so the results below depend on the expression
  // text alone.
  tokenStore store;
  std::set<std::string, std::less<>> busy;
  auto hex = [&](const char* e) {
    auto c = resolveColorExpr(e, store, kSchemeDark, busy, 0);
    return c ? c->hex() : std::string("none");
  };
  // 50% of 255 is 127.5, which rounds up to 128, or 80 in hex.
  EXPECT_EQ(hex("rgb(100%, 0%, 50%)"), "#ff0080");
  // Channels are clamped before conversion: 300 becomes 255 and -5 becomes 0. Function names match
  // in any case.
  EXPECT_EQ(hex("RGBA(300 -5 127.5)"), "#ff0080");
  EXPECT_EQ(hex("rgb(1 2)"), "none");
  // A slash must be followed by an alpha value, whereas the trailing comma two lines below is
  // tolerated.
  EXPECT_EQ(hex("rgb(1 2 3 /)"), "none");
  EXPECT_EQ(hex("rgb(nan 2 3)"), "none");
  EXPECT_EQ(hex("rgb(1, 2, 3, )"), "#010203");
  EXPECT_EQ(hex("WHITE"), "#ffffff");
  EXPECT_EQ(hex("color-mix(in oklab, black, white)"), "none");
  EXPECT_EQ(hex("color-mix(in  SRGB , #000 50%, #fff 50%)"), "#808080");
  EXPECT_EQ(hex("var(x)"), "none");
}

}  // namespace
}  // namespace vestak::social
