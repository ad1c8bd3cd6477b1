/*
 * Pins the drawing helpers, and the XML escaping of the platform code, to literal results, so that
 * a change of rounding, threshold or hash use shows up as a changed string. Glint, wide-text and
 * count cases run from tables that print the failing input; the rest are direct calls. The tests
 * share no state and can run in any order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/social/card_drawing.hpp"

namespace vestak::social {
namespace {

using ::testing::ElementsAre;

TEST(CardDrawingTest, GlintTimingFollowsTheWorkedValues) {
  struct Case {
    const char* name;
    const char* duration;
    const char* delay;
  };
  const Case cases[] = {{"hero", "19.3", "-15.3"}, {" HeRo\t", "19.3", "-15.3"}, {"demo", "22.3", "-4.3"},
                        {"footer", "18.7", "-9.0"}, {"github", "23.9", "-2.5"},   {"discord", "19.9", "-5.7"},
                        {"apt", "19.3", "-2.9"}};
  for (const Case& c : cases) {
    glint g = glintTiming(c.name);
    EXPECT_EQ(formatOneDecimal(g.duration), c.duration) << c.name;
    EXPECT_EQ(formatOneDecimal(g.delay), c.delay) << c.name;
  }
  // The delay floor is reached by roughly one name in a hundred, when the start falls below 0.25
  // seconds; 2000 names are enough to meet it.
  for (int i = 0; i < 2000; ++i) EXPECT_LE(glintTiming("card-" + std::to_string(i)).delay, -0.3);
}

TEST(CardDrawingTest, ColourArithmetic) {
  // 127.5 rounds up to 128, which is 80 in hex. Weights of 2 and -1 below are clamped to 1 and 0.
  EXPECT_EQ(mixHex("#ffffff", "#000000", 0.5), "#808080");
  EXPECT_EQ(mixHex("#fff", "#000000", 2), "#ffffff");
  EXPECT_EQ(mixHex("#fff", "#000000", -1), "#000000");
  EXPECT_EQ(mixHex("nope", "also-nope", 0.5), "also-nope");
  EXPECT_EQ(mixHex("#fff", "nope", 0.5), "#fff");
  // The dark muted border #202632 moved 12% toward white: red is 32 * 0.88 + 255 * 0.12 = 58.76,
  // so 59 or 3b.
  EXPECT_EQ(cardBorder(defaultDarkPalette()), "#3b404b");
  EXPECT_EQ(cardBorder(defaultLightPalette()), "#e7eaf0");
  Palette p = defaultLightPalette();
  p.MutedBorder = "#000000";
  p.CardBackground = "#777777";  // weighted sum 119: dark
  EXPECT_EQ(cardBorder(p), "#1f1f1f");
  p.CardBackground = "#808080";  // 128: light
  EXPECT_EQ(cardBorder(p), "#000000");
  p.CardBackground = "tomato";
  EXPECT_EQ(cardBorder(p), "#000000");
  EXPECT_EQ(contrastOnFill("#0172ad"), "#ffffff");
  EXPECT_EQ(contrastOnFill("#01aaff"), "#111418");
  EXPECT_EQ(contrastOnFill("#ffffff"), "#111418");
  EXPECT_EQ(contrastOnFill("#000"), "#ffffff");
  EXPECT_EQ(contrastOnFill("#ffd700"), "#111418");
  EXPECT_EQ(contrastOnFill(""), "#ffffff");
}

TEST(CardDrawingTest, NormalizePaletteFillsOnlyBlankRoles) {
  Palette p;
  p.Primary = "  ";
  p.Text = " #123456 ";
  Palette n = normalizePalette(p, defaultDarkPalette());
  EXPECT_EQ(n.Primary, "#01aaff");
  EXPECT_EQ(n.Text, " #123456 ");
  EXPECT_EQ(n.Heading, "#f0f1f3");
  p.CardBackground = " #000000 ";  // does not parse: the border falls back
  EXPECT_EQ(cardBorder(normalizePalette(p, defaultDarkPalette())), "#202632");
}

TEST(CardDrawingTest, XMLEscapeMakesAnyTextSafe) {
  EXPECT_EQ(platform::EscapeXML(""), "");
  EXPECT_EQ(platform::EscapeXML("<a & \"b\" 'c'> &amp;"), "&lt;a &amp; &quot;b&quot; &#39;c&#39;&gt; &amp;amp;");
  // The explicit length of 9 takes in the inner NUL and the literal's closing one; both go, as
  // does the form feed, while tab and newline stay.
  EXPECT_EQ(platform::EscapeXML(std::string("a\fb\0c\td\n", 9)), "abc\td\n");
  EXPECT_EQ(platform::EscapeXML("\xff"), "\xef\xbf\xbd");
  // U+FFFE and U+FFFF are not XML characters and are dropped, whereas the invalid byte above
  // becomes U+FFFD.
  EXPECT_EQ(platform::EscapeXML("\xef\xbf\xbe|\xef\xbf\xbf"), "|");
  EXPECT_EQ(platform::EscapeXML("日本 🎉"), "日本 🎉");
}

TEST(CardDrawingTest, WrapTextByCodePointsAndLines) {
  const char* s = "Bespoke project templates for GitHub repositories.";
  EXPECT_THAT(WrapText(s, 15, 1), ElementsAre("Bespoke projec\u2026"));
  EXPECT_THAT(WrapText(s, 20, 2), ElementsAre("Bespoke project", "templates for GitHu\u2026"));
  EXPECT_THAT(WrapText(s, 60, 2), ElementsAre(s));
  EXPECT_THAT(WrapText("alpha, beta gamma", 6, 1), ElementsAre("alpha\u2026"));
  // The 20-letter word is cut to nine letters and the ellipsis on its own line; the next word
  // still gets the second line.
  EXPECT_THAT(WrapText("abcdefghijklmnopqrst short", 10, 2), ElementsAre("abcdefghi\u2026", "short"));
  EXPECT_THAT(WrapText("a b", 1, 1), ElementsAre("\u2026"));
  EXPECT_THAT(WrapText("   ", 10, 2), ElementsAre());
  EXPECT_THAT(WrapText("a  b\tc", 0, 2), ElementsAre("a b c"));
  EXPECT_THAT(WrapText("a b", 10, 0), ElementsAre());
  EXPECT_THAT(WrapText("日本語のテキスト です", 8, 2), ElementsAre("日本語のテキスト", "です"));
  EXPECT_EQ(appendEllipsis("cut\u2026", 1), "cut\u2026");
  EXPECT_EQ(appendEllipsis("word, ;", 10), "word\u2026");
}

TEST(CardDrawingTest, WideTextWrapsOntoTheNextLineByDisplayWidth) {
  struct Case {
    const char* text;
    int cells, lines;
    std::vector<std::string> want;
  };
  // The limit counts cells, two to a wide character: テキスト fills 8, so marking it as cut drops ト
  // and leaves 6 + 1.
  const Case cases[] = {
      // No spaces at all: the line ends between characters, as Latin text
      // ends between words.
      {"日本語のテキストです", 8, 2, {"日本語の", "テキス…"}},
      {"日本語のテキスト", 8, 2, {"日本語の", "テキスト"}},
      // More than fits: the last line is cut within its width.
      {"日本語のテキストです", 8, 1, {"日本語…"}},
      // A closing mark stays with the character before it.
      {"テストです。次", 10, 2, {"テストで", "す。次"}},
      // A narrow run inside wide text stays whole; a spaced word keeps its
      // space.
      {"Go言語で書く vestak", 10, 2, {"Go言語で書", "く vestak"}},
      // Latin text is wrapped as before.
      {"Bespoke project templates", 10, 2, {"Bespoke", "project…"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = wrapTextCells(c.text, c.cells, c.lines);
    EXPECT_EQ(got, c.want) << c.text;
    // Checked apart from the expected text, so a wrong expectation in the table can't hide an
    // overlong line.
    for (const std::string& line : got) EXPECT_LE(platform::DisplayWidth(line), static_cast<size_t>(c.cells)) << line;
  }
}

TEST(CardDrawingTest, FormatCountShortForms) {
  struct Case {
    long long n;
    const char* want;
  };
  // 1.25 is exact in binary and the tie goes to the even 1.2; 1.35 is stored slightly above and
  // becomes 1.4.
  const Case cases[] = {{-5, "0"},          {0, "0"},           {999, "999"},           {1000, "1,000"},
                        {99999, "99,999"},  {100000, "100.0k"}, {123456, "123.5k"},     {999950, "1000.0k"},
                        {999999, "1000.0k"}, {1000000, "1.0M"},  {1250000, "1.2M"},      {1350000, "1.4M"},
                        {25000000, "25.0M"}};
  for (const Case& c : cases) EXPECT_EQ(formatCount(c.n), c.want) << c.n;
}

}  // namespace
}  // namespace vestak::social
