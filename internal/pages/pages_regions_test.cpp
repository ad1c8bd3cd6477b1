/*
 * Feeds small pages to the region functions and compares the complete output or error message, so
 * a stray change outside a region shows up as well. The cases cover refusal of malformed markers,
 * the bytes around a region, line endings, the choice of items and the licence link. The last test
 * checks the two escaping helpers that the links depend on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/pages/pages_regions.hpp"
#include "internal/platform/text.hpp"

namespace vestak::pages {
namespace {

using ::testing::HasSubstr;

// Has no trailing slash: the code appends "/wiki" or "?tab=" straight to it.
constexpr const char* kURL = "https://github.com/octo/hello";

// One malformed page with the message it must give; `name` only labels a failure.
struct regionCase {
  const char* name;
  std::string text;
  std::string message;
};

TEST(PagesRegionTest, MalformedMarkersAreRefused) {
  const std::string navError =
      "pages navigation requires exactly one <!-- vestak:navigation:start --> and <!-- vestak:navigation:end --> in "
      "index.html";
  // Ordered as readPagesRegion checks them: the count of each marker, then their order, then
  // whether each stands alone on its line.
  const regionCase cases[] = {
      {"only the end marker", "<ul>\n  <!-- vestak:navigation:end -->\n</ul>\n", navError},
      {"the start marker twice",
       "<!-- vestak:navigation:start -->\n<!-- vestak:navigation:start -->\n<!-- vestak:navigation:end -->\n",
       navError},
      {"reversed", "<!-- vestak:navigation:end -->\n<!-- vestak:navigation:start -->\n",
       "pages navigation markers are reversed"},
      {"one line", "<ul><!-- vestak:navigation:start --><!-- vestak:navigation:end --></ul>\n",
       "pages navigation markers must be on separate lines"},
      {"text beside the end marker", "<!-- vestak:navigation:start -->\n<li>x</li><!-- vestak:navigation:end -->\n",
       "pages navigation markers must be on separate lines"},
  };
  for (const regionCase& c : cases) {
    // Also refused without a repository address: the markers are checked first.
    for (const char* url : {kURL, ""}) {
      // A null repository is allowed and counts as declaring neither wiki nor discussions.
      Result<std::string> out = replacePagesNavigation(c.text, nullptr, url);
      EXPECT_EQ(out.error().Message(), c.message) << c.name << " with address " << url;
    }
  }
}

TEST(PagesRegionTest, OnlyTheBodyBetweenTheMarkerLinesChanges) {
  // The text around the region is kept in two pieces so that the same bytes can be expected on
  // both sides of the new body.
  const std::string before = "<html>\n<nav><ul>\n";
  const std::string after = "    <!-- vestak:navigation:end -->\n<li>kept</li>\n</ul></nav>\n</html>";
  // Tabs before the start marker and blanks after it are accepted; the
  // blanks go with the old body.
  const std::string page = before + "\t\t<!-- vestak:navigation:start -->   \n    <li>old</li>\n" + after;
  Result<std::string> out = replacePagesNavigation(page, nullptr, kURL);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  // The items take the four blanks before the end marker, not the two tabs before the start
  // marker.
  EXPECT_EQ(*out, before + "\t\t<!-- vestak:navigation:start -->\n" +
                      "    <li><a target=\"_blank\" rel=\"noopener noreferrer\" "
                      "href=\"https://github.com/octo/hello?tab=readme-ov-file\">Documentation</a></li>\n" +
                      "    <li><a target=\"_blank\" rel=\"noopener noreferrer\" "
                      "href=\"https://github.com/octo/hello/releases\">Download</a></li>\n" +
                      after);
  // The items from the first pass now lie between the markers, so they must be replaced and not
  // added to.
  Result<std::string> again = replacePagesNavigation(*out, nullptr, kURL);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *out) << "a second rendering changes nothing";
}

TEST(PagesRegionTest, ACRLFPageGetsCRLFInEveryInsertedLine) {
  // The region starts out empty, so the inserted lines must take their CR LF from the rest of the
  // page and their two-blank indent from the end marker's line.
  const std::string page =
      "<ul>\r\n  <!-- vestak:footer-navigation:start -->\r\n  <!-- vestak:footer-navigation:end -->\r\n</ul>\r\n";
  Result<std::string> out = replacePagesNavigation(page, nullptr, kURL);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  // Footer links carry no target or rel attribute, unlike those in the header.
  EXPECT_EQ(*out,
            "<ul>\r\n  <!-- vestak:footer-navigation:start -->\r\n"
            "  <li><a href=\"https://github.com/octo/hello?tab=readme-ov-file\">Documentation</a></li>\r\n"
            "  <li><a href=\"https://github.com/octo/hello/blob/HEAD/SUPPORT.md\">Support</a></li>\r\n"
            "  <!-- vestak:footer-navigation:end -->\r\n</ul>\r\n");
}

// Collects the link texts in page order. It relies on href being the last attribute, so that `">`
// occurs just before each caption; the marker comments end in `-->` without a quote and do not
// match.
std::vector<std::string> captions(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = text.find("\">"); at != std::string::npos; at = text.find("\">", at + 2)) {
    size_t end = text.find("</a>", at);
    // Skips the two characters of `">`: with `at` 10 and `end` 16, the four characters from 12 are
    // copied.
    out.push_back(text.substr(at + 2, end - at - 2));
  }
  return out;
}

TEST(PagesRegionTest, TheItemsFollowTheDeclaredWikiAndDiscussions) {
  // The declared flags and the captions expected in each of the two regions.
  struct itemCase {
    std::optional<bool> wiki, discussions;
    std::vector<std::string> header, footer;
  };
  // The first two rows expect the same items, since unset and false are treated alike. Only the
  // row with both flags true loses Support from the footer.
  const itemCase cases[] = {
      {std::nullopt, std::nullopt, {"Documentation", "Download"}, {"Documentation", "Support"}},
      {false, false, {"Documentation", "Download"}, {"Documentation", "Support"}},
      {true, std::nullopt, {"Overview", "Documentation", "Download"}, {"Overview", "Documentation", "Support"}},
      {std::nullopt, true, {"Documentation", "Discussions", "Download"}, {"Documentation", "Discussions", "Support"}},
      {true,
       true,
       {"Overview", "Documentation", "Discussions", "Download"},
       {"Overview", "Documentation", "Discussions"}},
  };
  for (const itemCase& c : cases) {
    model::RepositorySettings repo;
    repo.HasWiki = c.wiki;
    repo.HasDiscussions = c.discussions;
    std::string header = "<!-- vestak:navigation:start -->\n<!-- vestak:navigation:end -->\n";
    std::string footer = "<!-- vestak:footer-navigation:start -->\n<!-- vestak:footer-navigation:end -->\n";
    // Both regions are filled in one call; the <hr> between them lets the result be cut into
    // header and footer, as no item contains that tag.
    Result<std::string> out = replacePagesNavigation(header + "<hr>\n" + footer, &repo, kURL);
    ASSERT_TRUE(out.ok()) << out.error().Message();
    size_t split = out->find("<hr>");
    EXPECT_EQ(captions(out->substr(0, split)), c.header);
    EXPECT_EQ(captions(out->substr(split)), c.footer);
  }
  // Captions alone do not show where a link leads: with a wiki, "Documentation" must point to the
  // wiki and not to the readme tab.
  model::RepositorySettings wiki;
  wiki.HasWiki = true;
  Result<std::string> out =
      replacePagesNavigation("<!-- vestak:navigation:start -->\n<!-- vestak:navigation:end -->\n", &wiki, kURL);
  EXPECT_THAT(*out, HasSubstr("href=\"https://github.com/octo/hello/wiki\">Documentation"));
}

TEST(PagesRegionTest, WithoutAnAddressOrMarkersThePageStaysAsItIs) {
  const std::string page =
      "<!-- vestak:navigation:start -->\n<li>mine</li>\n<!-- vestak:navigation:end -->\n"
      "<!-- vestak:license:start -->\n<li>mine</li>\n<!-- vestak:license:end -->\n";
  // value_or turns an error into an empty string, which differs from `page`, so a refusal would
  // fail the comparison too.
  EXPECT_EQ(replacePagesNavigation(page, nullptr, "").value_or(""), page);
  EXPECT_EQ(replacePagesLicense(page, "MIT", "").value_or(""), page);
  // An address and a licence are both given here, yet a page without markers must come back
  // unchanged.
  EXPECT_EQ(replacePagesLicense("<p>no markers</p>", "MIT", kURL).value_or(""), "<p>no markers</p>");
}

TEST(PagesRegionTest, TheLicenceLinkNamesTheLicenceTabOrIsEmptied) {
  const std::string page =
      "<ul>\n  <!-- vestak:license:start -->\n  <li>old</li>\n  <!-- vestak:license:end -->\n</ul>\n";
  // Digits, dots and hyphens pass through query escaping unchanged, so the licence name is
  // readable in the address.
  Result<std::string> blueOak = replacePagesLicense(page, "BlueOak-1.0.0", kURL);
  ASSERT_TRUE(blueOak.ok()) << blueOak.error().Message();
  EXPECT_EQ(*blueOak,
            "<ul>\n  <!-- vestak:license:start -->\n"
            "  <li><a href=\"https://github.com/octo/hello?tab=BlueOak-1.0.0-1-ov-file\">License</a></li>\n"
            "  <!-- vestak:license:end -->\n</ul>\n");
  // Unlike an empty address, which keeps the old item, an empty or "none" licence must remove it
  // and leave the two marker lines adjacent.
  for (const char* none : {"none", ""}) {
    EXPECT_EQ(replacePagesLicense(page, none, kURL).value_or(""),
              "<ul>\n  <!-- vestak:license:start -->\n  <!-- vestak:license:end -->\n</ul>\n")
        << "licence " << none;
  }
}

TEST(PagesRegionTest, OnlyStartMarkersCountAsRepositoryLinks) {
  EXPECT_TRUE(hasPagesRepositoryLinks("<!-- vestak:license:start -->"));
  EXPECT_TRUE(hasPagesRepositoryLinks("<!-- vestak:footer-navigation:start -->"));
  // A navigation end marker and a links start marker are both outside the three strings searched
  // for.
  EXPECT_FALSE(hasPagesRepositoryLinks("<!-- vestak:navigation:end --><!-- vestak:links:start -->"));
}

TEST(PagesEscapeTest, EscapesTheFiveCharactersAndTheQuery) {
  // Quotes become numeric references, and the ampersands that the escaping itself introduces are
  // not escaped again.
  EXPECT_EQ(platform::EscapeHTML("<a href=\"x\">Tom & 'Jerry'</a>"),
            "&lt;a href=&#34;x&#34;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
  // A blank becomes "+", and é becomes two escapes because it is two bytes in UTF-8; the four
  // marks at the end stay as they are.
  EXPECT_EQ(platform::QueryEscape("a b&c=d/é-_.~"), "a+b%26c%3Dd%2F%C3%A9-_.~");
}

}  // namespace
}  // namespace vestak::pages
