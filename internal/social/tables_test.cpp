/*
 * Checks the tables through their public lookups and the patterns through sample texts. The link
 * rows are compared with the model's own list of link kinds, so the two cannot drift apart
 * unnoticed. The glyphs are drawn together on one sheet, which is written out and then rendered.
 * The key lists are spelled out here because the tables themselves cannot be reached from outside
 * their source.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/model/pages.hpp"
#include "internal/social/card_checks_test_support.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {
namespace {

TEST(SocialTablesTest, LinkIconsCoverThePagesLinkKindsAndTwoMore) {
  for (const model::PagesLinkType& kind : model::PagesLinkTypes()) {
    const IconInfo* row = LookupLinkIcon(kind.Key);
    // A fatal assertion, because the next line reads through the pointer.
    ASSERT_NE(row, nullptr) << kind.Key;
    EXPECT_EQ(row->Label, kind.Label);
  }
  ASSERT_NE(LookupLinkIcon("discussions"), nullptr);
  ASSERT_NE(LookupLinkIcon("github"), nullptr);
  EXPECT_EQ(LookupLinkIcon("Website"), nullptr);
  // These rows leave both accents empty, which tells the card to use its palette.
  for (const char* plain : {"website", "x", "irc", "forum", "email", "discussions", "github"}) {
    EXPECT_EQ(LookupLinkIcon(plain)->AccentDark, "") << plain;
    EXPECT_EQ(LookupLinkIcon(plain)->AccentLight, "") << plain;
  }
  EXPECT_EQ(LookupLinkIcon("telegram")->AccentDark, "#26a5e4");
  EXPECT_EQ(LookupPackageHost("npm"), nullptr);
  for (const char* host : {"apt", "rpm", "pkg", "apk", "flatpak", "brew", "scoop", "nix"}) {
    const PackageHostInfo* row = LookupPackageHost(host);
    ASSERT_NE(row, nullptr) << host;
    EXPECT_FALSE(row->AccentDark.empty());
    EXPECT_FALSE(row->AccentLight.empty());
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // "apt" needs a domain that begins with "apt.".
    EXPECT_EQ(std::string(row->Domain).rfind(std::string(host) + ".", 0), 0u) << row->Domain;
  }
}

// Every glyph drawn once into one sheet: it must render cleanly.
TEST(SocialTablesTest, EveryGlyphRenders) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="480" height="120" viewBox="0 0 480 120">)"
                    R"(<rect width="480" height="120" fill="#ffffff"/>)";
  int i = 0;
  auto place = [&](std::string_view path) {
    // Fourteen glyphs to a row, 33 units apart, with rows 36 apart. The last of the 35 has i = 34,
    // so it sits at 8 + 6 * 33 = 206 across and 8 + 2 * 36 = 80 down, and its 24-unit box ends at
    // 104, inside the height of 120.
    svg += "<g transform=\"translate(" + std::to_string(8 + (i % 14) * 33) + " " + std::to_string(8 + (i / 14) * 36) +
           ")\"><path fill=\"#202632\" fill-rule=\"evenodd\" d=\"" + std::string(path) + "\"/></g>";
    ++i;
  };
  for (const char* key : {"website", "x", "bluesky", "mastodon", "discord", "matrix", "slack", "irc", "telegram",
                          "linkedin", "youtube", "twitch", "podcast", "instagram", "pixelfed", "tiktok", "peertube",
                          "steam", "itchio", "patreon", "github_sponsors", "kofi", "forum", "email", "feed",
                          "discussions", "github"}) {
    place(LookupLinkIcon(key)->Path);
  }
  for (const char* host : {"apt", "rpm", "pkg", "apk", "flatpak", "brew", "scoop", "nix"}) {
    place(LookupPackageHost(host)->Path);
  }
  svg += "</svg>";
  testing::expectRenders(testing::writeArtefact("tables", "glyphs.svg", svg));
}

TEST(SocialTablesTest, SharedPatternsMatchWhatTheirUsersRead) {
  const socialPatterns& p = patterns();
  EXPECT_TRUE(RE2::FullMatch("abcdef0", p.assetsSHA));
  // Five digits fall below the minimum of seven.
  EXPECT_FALSE(RE2::FullMatch("abcde", p.assetsSHA));
  std::string count;
  // The bytes c2 a0 are a no-break space in UTF-8. The literal is split because a hex escape would
  // otherwise swallow the digits 234 as well.
  EXPECT_TRUE(RE2::PartialMatch("1\xc2\xa0" "234 subscribers", p.telegramCount, &count));
  EXPECT_EQ(count, "1\xc2\xa0" "234");
  EXPECT_TRUE(RE2::PartialMatch("a:HOVER{}", p.hover));
  EXPECT_TRUE(RE2::FullMatch("data:image/PNG;base64,iVBO RW==", p.rasterData));
  EXPECT_FALSE(RE2::FullMatch("data:image/svg+xml;base64,PHN2Zz4=", p.rasterData));
}

}  // namespace
}  // namespace vestak::social
