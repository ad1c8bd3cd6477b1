/*
 * Checks the two halves of the README block code: replacing text between markers, and formatting
 * the bodies that go there. The marker tests feed small README texts to UpdateReadmeMarkers and
 * compare the full result or the exact error. The formatting tests fill a ReadmeBlockRequest and
 * look at the table from FormatReadmeBlocks, covering local card paths, live addresses on the
 * public host and on an enterprise host, and the fallbacks for missing fields. A last test pins
 * the row sizes for package pictures.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/social/readme_blocks.hpp"

namespace vestak::social {
namespace {

using ::testing::HasSubstr;

// A non-empty inner text must bring its own final newline; otherwise the end marker lands on the
// text's last line and is refused as not standalone.
std::string block(const std::string& name, const std::string& inner) {
  return MarkerStart(name) + "\n" + inner + MarkerEnd(name) + "\n";
}

TEST(ReadmeMarkersTest, OnlyTheBlocksChange) {
  std::string readme = "# Title\n\nIntro text.\n" + block("header", "old hero\n") + "Between.\n" +
                       block("footer", "") + "After.\n";
  // The header body ends in two breaks and the footer body in none, yet each is followed by
  // exactly one break in the expected text.
  auto r = UpdateReadmeMarkers(readme, {{"header", "NEW\n\n"}, {"footer", "F1\nF2"}});
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_TRUE(r->changed);
  EXPECT_EQ(r->text, "# Title\n\nIntro text.\n" + MarkerStart("header") + "\nNEW\n" + MarkerEnd("header") +
                         "\nBetween.\n" + MarkerStart("footer") + "\nF1\nF2\n" + MarkerEnd("footer") + "\nAfter.\n");
  // Running the same table over its own output must change nothing, or every run would leave a new
  // difference in the README.
  auto again = UpdateReadmeMarkers(r->text, {{"header", "NEW\n\n"}, {"footer", "F1\nF2"}});
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->changed);
  EXPECT_EQ(again->text, r->text);

  auto emptied = UpdateReadmeMarkers(r->text, {{"header", ""}});
  EXPECT_THAT(emptied->text, HasSubstr(MarkerStart("header") + "\n" + MarkerEnd("header")));

  // Blocks without markers are skipped, so a table may hold more entries than the README uses.
  auto plain = UpdateReadmeMarkers("# No markers\n", {{"header", "x"}, {"stats", "y"}});
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->changed);
  EXPECT_EQ(plain->text, "# No markers\n");
}

TEST(ReadmeMarkersTest, CRLFReadmesKeepTheirLineBreaks) {
  // The start marker is indented and has trailing blanks, which must survive. The last line ends
  // in a bare LF to show that text outside the block keeps its own breaks.
  std::string readme = "A\r\n  " + MarkerStart("stats") + "  \r\nold\r\n" + MarkerEnd("stats") + "\r\nB\n";
  // The body mixes both kinds of break; each comes out as one CRLF, with no doubled CR.
  auto r = UpdateReadmeMarkers(readme, {{"stats", "one\ntwo\r\n"}});
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->text, "A\r\n  " + MarkerStart("stats") + "  \r\none\r\ntwo\r\n" + MarkerEnd("stats") + "\r\nB\n");
}

TEST(ReadmeMarkersTest, MalformedMarkersAreRefused) {
  struct Case {
    std::string readme;
    readmeBlockTable table;
    std::string err;
  };
  // Every case stops at a different check. In the overlap case the inner stats pair is itself well
  // formed, so only its position inside header is wrong. The banner case has an empty README,
  // which shows that names are checked before any marker is searched for.
  const Case cases[] = {
      {MarkerStart("demo") + "\n", {{"demo", "x"}},
       "social marker \"demo\" requires exactly one <!-- vestak:social-demo:start --> and one "
       "<!-- vestak:social-demo:end --> (found 1 start, 0 end)"},
      {block("header", MarkerStart("stats") + "\n" + MarkerEnd("stats") + "\n"), {{"header", "x"}},
       "social marker \"header\" overlaps with marker \"stats\""},
      {MarkerEnd("links") + "\n" + MarkerStart("links") + "\n", {{"links", "x"}},
       "social markers for \"links\" are reversed"},
      {MarkerStart("links") + " text\n" + MarkerEnd("links") + "\n", {{"links", "x"}},
       "social marker \"links\" must be on a standalone line"},
      {"", {{"banner", "x"}}, "unknown README social marker \"banner\""},
  };
  for (const Case& c : cases) {
    auto r = UpdateReadmeMarkers(c.readme, c.table);
    ASSERT_FALSE(r.ok()) << c.err;
    EXPECT_EQ(r.error().Message(), c.err);
  }
  // Without a body in the table a malformed pair is not looked at.
  EXPECT_TRUE(UpdateReadmeMarkers(MarkerStart("demo") + "\n", {{"header", "x"}}).ok());
}

// Owner, repository and AssetDir are left unset, so the cards must come from the default
// pages/social directory.
TEST(ReadmeBlocksTest, StaticPathsWithoutARepository) {
  ReadmeBlockRequest r;
  r.Header = true;
  r.HeaderLink = "https://example.org";
  r.Title = "Vestak";
  // The email entry has no label and takes Email from the icon table, the website entry keeps its
  // own label, and the blank key must vanish without leaving an empty line.
  r.Links = {{"email", "", "me@example.org"}, {"website", "My site", "https://w.example"}, {" ", "", "x"}};
  r.Stats = true;
  r.Demo = false;
  r.DemoImage = "pages/demo.webp";
  readmeBlockTable t = FormatReadmeBlocks(r);
  EXPECT_EQ(t["header"],
            "<p align=\"center\">\n  <a href=\"https://example.org\"><picture><source media=\"(prefers-color-scheme: "
            "dark)\" srcset=\"pages/social/hero-dark.svg\"><img src=\"pages/social/hero-light.svg\" "
            "alt=\"Vestak\"></picture></a>\n</p>");
  EXPECT_EQ(t["links"],
            "<p align=\"center\">\n  <a href=\"mailto:me@example.org\"><picture><source media=\"(prefers-color-scheme: "
            "dark)\" srcset=\"pages/social/link-email-dark.svg\"><img src=\"pages/social/link-email-light.svg\" "
            "alt=\"Email\"></picture></a>\n  <a href=\"https://w.example\"><picture><source "
            "media=\"(prefers-color-scheme: dark)\" srcset=\"pages/social/link-website-dark.svg\"><img "
            "src=\"pages/social/link-website-light.svg\" alt=\"My site\"></picture></a>\n</p>");
  // The stats picture has no link around it, because there is no repository whose page it could
  // open.
  EXPECT_EQ(t["stats"], "<p align=\"center\">\n  <picture><source media=\"(prefers-color-scheme: dark)\" "
                        "srcset=\"pages/social/stats-dark.svg\"><img src=\"pages/social/stats-light.svg\" "
                        "alt=\"Vestak statistics\"></picture>\n</p>");
  EXPECT_EQ(t["demo"], "<p align=\"center\">\n  <img src=\"pages/demo.webp\" alt=\"Vestak demo\">\n</p>");
  // Uses count because operator[] on the map would insert the missing name as an empty body.
  EXPECT_EQ(t.count("footer"), 0u);
  EXPECT_EQ(StaticAssetPair(" assets\\cards// ", "x").first, "assets/cards/x-dark.svg");
  // The joined path ./x-light.svg is cleaned, so the leading dot does not appear in the address.
  EXPECT_EQ(StaticAssetPair(".", "x").second, "x-light.svg");
  // The prefix is recognised in any letter case and is not added twice.
  EXPECT_EQ(normalizeLinkHref("email", "MAILTO:a@b"), "MAILTO:a@b");
  // A key other than email is only trimmed, even when the value looks like a mail address.
  EXPECT_EQ(normalizeLinkHref("website", " a@b "), "a@b");
}

TEST(ReadmeBlocksTest, LiveAddressesWithARepository) {
  ReadmeBlockRequest r;
  r.Owner = "o";
  r.Repo = "r";
  r.Stars = true;
  r.Contributors = true;
  r.Sponsors = true;
  r.Footer = true;
  r.Community = ReadmeCommunityEntry{"Discord", "https://discord.gg/abc", ""};
  // Three paths in one list: apt has no address and gets one from its domain and lower-cased
  // package, snap is not a known host and is dropped, and brew keeps the address it was given.
  r.Packages = {{"apt", "Tool", ""}, {"snap", "x", ""}, {"brew", "", "https://brew.example/t"}};
  readmeBlockTable t = FormatReadmeBlocks(r);
  // Neither AssetRevision nor LiveBranch is set yet, so the address uses the fallback branch
  // social-assets.
  EXPECT_THAT(t["stars"], HasSubstr("<a href=\"https://github.com/o/r\"><picture><source media=\"(prefers-color-scheme: "
                                    "dark)\" srcset=\"https://raw.githubusercontent.com/o/r/social-assets/stars-dark.svg\">"));
  // No title was given, so the repository name r stands in for it.
  EXPECT_THAT(t["stars"], HasSubstr("alt=\"r star history\""));
  EXPECT_THAT(t["contributors"], HasSubstr("href=\"https://github.com/o/r/graphs/contributors\""));
  EXPECT_THAT(t["sponsors"], HasSubstr("href=\"https://github.com/sponsors/o\""));
  EXPECT_THAT(t["community"], HasSubstr("alt=\"Discord community\""));
  EXPECT_THAT(t["packages"], HasSubstr("href=\"https://apt.pkgs.vestak.dev/#tool\""));
  EXPECT_THAT(t["packages"], HasSubstr("href=\"https://brew.example/t\""));
  EXPECT_THAT(t["packages"], ::testing::Not(HasSubstr("snap")));
  EXPECT_THAT(t["footer"], HasSubstr("alt=\"Fitted by Vestak\""));
  // With both set, the trimmed revision wins; once it is cleared below, the branch name cards
  // takes its place.
  r.AssetRevision = " abc1234 ";
  r.LiveBranch = "cards";
  EXPECT_THAT(FormatReadmeBlocks(r)["stars"], HasSubstr("raw.githubusercontent.com/o/r/abc1234/stars-dark.svg"));
  r.AssetRevision = "";
  EXPECT_THAT(FormatReadmeBlocks(r)["stars"], HasSubstr("raw.githubusercontent.com/o/r/cards/stars-dark.svg"));
  // Covers the characters that could break out of an attribute. The ampersand of the input is
  // escaped once, and those introduced by the other replacements are not escaped again.
  EXPECT_EQ(FormatPicture("a\"b", "<c>", "d&'e"),
            "<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"a&#34;b\"><img src=\"&lt;c&gt;\" "
            "alt=\"d&amp;&#39;e\"></picture>");
}

TEST(ReadmeBlocksTest, AnEnterpriseRepositoryKeepsItsCardsAndLinksOnItsHost) {
  ReadmeBlockRequest r;
  // The host is given in mixed case and must come out in lower case. Raw files are then addressed
  // by a path on that same host, not on a separate raw host.
  r.Host = "GHE.example";
  r.Owner = "o";
  r.Repo = "r";
  r.Stars = true;
  r.Stats = true;
  r.Sponsors = true;
  readmeBlockTable t = FormatReadmeBlocks(r);
  EXPECT_THAT(t["stars"], HasSubstr("<a href=\"https://ghe.example/o/r\"><picture><source media=\"(prefers-color-scheme: "
                                    "dark)\" srcset=\"https://ghe.example/o/r/raw/social-assets/stars-dark.svg\">"));
  EXPECT_THAT(t["stats"], HasSubstr("href=\"https://ghe.example/o/r/pulse\""));
  EXPECT_THAT(t["sponsors"], HasSubstr("href=\"https://ghe.example/sponsors/o\""));
  // Looks through every block, so a fixed public host name left in any of these three links or
  // pictures would be caught.
  for (const auto& [name, body] : t) EXPECT_THAT(body, ::testing::Not(HasSubstr("github"))) << name;
}

TEST(ReadmeBlocksTest, WithoutAPublishedBranchThePicturesAreTheWrittenCards) {
  ReadmeBlockRequest r;
  // Owner and repository are set, which would normally select live addresses, so only
  // WrittenAssetsOnly can account for the local paths. Links are not affected by it and still lead
  // to the repository.
  r.Owner = "o";
  r.Repo = "r";
  r.AssetDir = "site/social/";
  r.WrittenAssetsOnly = true;
  r.Header = true;
  r.HeaderLink = "https://github.com/o/r";
  r.Stars = true;
  readmeBlockTable t = FormatReadmeBlocks(r);
  EXPECT_THAT(t["header"], HasSubstr("<a href=\"https://github.com/o/r\"><picture><source media=\"(prefers-color-scheme: "
                                     "dark)\" srcset=\"site/social/hero-dark.svg\"><img src=\"site/social/hero-light.svg\""));
  EXPECT_THAT(t["stars"], HasSubstr("srcset=\"site/social/stars-dark.svg\""));
  EXPECT_THAT(t["stars"], ::testing::Not(HasSubstr("raw")));
}

TEST(ReadmeBlocksTest, PackageRowsAreBalanced) {
  // Reduces the rows to their lengths, since the content of a line has no influence on where it is
  // placed.
  auto sizes = [](size_t n) {
    std::vector<std::string> lines(n, "x");
    std::vector<size_t> out;
    for (const auto& row : balancePackageRows(lines)) out.push_back(row.size());
    return out;
  };
  EXPECT_THAT(sizes(0), ::testing::ElementsAre());
  EXPECT_THAT(sizes(4), ::testing::ElementsAre(4));
  // Five lines need (5 + 3) / 4 = 2 rows, and the odd line goes to the first.
  EXPECT_THAT(sizes(5), ::testing::ElementsAre(3, 2));
  EXPECT_THAT(sizes(8), ::testing::ElementsAre(4, 4));
  // Nine lines give three equal rows; filling each row to four in turn would have left a single
  // picture on the last.
  EXPECT_THAT(sizes(9), ::testing::ElementsAre(3, 3, 3));
}

}  // namespace
}  // namespace vestak::social
