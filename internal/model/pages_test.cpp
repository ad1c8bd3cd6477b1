/*
 * Checks the table of link kinds, the order in which declared links are listed, and the decoding
 * of Pages and social readme records. Most cases parse a short YAML text and compare the resulting
 * record; some build or alter Links in code to separate the written order from the table order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/model/decode.hpp"
#include "internal/model/pages.hpp"
#include "internal/model/social.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::model {
namespace {

// A failed expectation does not stop a test, so after recording it this returns an empty record
// rather than reading a missing result.
PagesSettings pagesOf(std::string_view text) {
  auto doc = yaml::Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().Message();
  if (!doc.ok()) return {};
  auto p = DecodePagesSettings(doc->Root());
  EXPECT_TRUE(p.ok()) << p.error().Message();
  return p.ok() ? *p : PagesSettings{};
}

std::vector<std::string> keysOf(const std::vector<PagesLinkType>& links) {
  std::vector<std::string> out;
  for (const auto& l : links) out.emplace_back(l.Key);
  return out;
}

TEST(PagesLinkTypes, HoldsTheTwentyFiveKinds) {
  const auto& table = PagesLinkTypes();
  // Asserted rather than expected, because the fixed indexes below would run past a shorter table.
  ASSERT_EQ(table.size(), 25u);
  EXPECT_EQ(table.front(), (PagesLinkType{"website", "Website", "globe-24"}));
  EXPECT_EQ(table[18], (PagesLinkType{"itchio", "itch.io", "itchdotio"}));
  EXPECT_EQ(table[20], (PagesLinkType{"github_sponsors", "GitHub Sponsors", "githubsponsors"}));
  EXPECT_EQ(table.back(), (PagesLinkType{"feed", "RSS or Atom feed", "rss-24"}));
  ASSERT_NE(FindPagesLinkType("kofi"), nullptr);
  EXPECT_EQ(FindPagesLinkType("kofi")->Label, "Ko-fi");
  EXPECT_EQ(FindPagesLinkType("Website"), nullptr);
}

TEST(OrderedLinks, ListsWrittenLinksFirstInFileOrder) {
  PagesSettings p = pagesOf("enabled: true\nlinks:\n  bluesky: https://b\n  website: https://w\n  x: https://x\n");
  EXPECT_EQ(p.linksOrder, (std::vector<std::string>{"bluesky", "website", "x"}));
  EXPECT_EQ(keysOf(OrderedLinks(&p)), (std::vector<std::string>{"bluesky", "website", "x"}));
}

// linksOrder is empty here, and the map itself would iterate bluesky, website, x; the expected
// order can only come from the table.
TEST(OrderedLinks, LinksSetInCodeFollowTheTable) {
  PagesSettings p;
  p.Links = std::map<std::string, std::string>{{"bluesky", "b"}, {"x", "x"}, {"website", "w"}};
  EXPECT_EQ(keysOf(OrderedLinks(&p)), (std::vector<std::string>{"website", "x", "bluesky"}));
}

// The file puts email before discord, the reverse of the table, and that order holds. The keys
// added afterwards are missing from linksOrder, so they follow by table position: website is first
// there, feed last. A key of no known kind is dropped.
TEST(OrderedLinks, LaterLinksComeAfterTheWrittenOnesInTableOrder) {
  PagesSettings p = pagesOf("links:\n  email: e\n  discord: d\n");
  (*p.Links)["feed"] = "f";
  (*p.Links)["website"] = "w";
  (*p.Links)["unknown"] = "u";
  EXPECT_EQ(keysOf(OrderedLinks(&p)), (std::vector<std::string>{"email", "discord", "website", "feed"}));
}

TEST(OrderedLinks, SkipsUnknownRemovedAndEmpty) {
  PagesSettings p = pagesOf("links:\n  nope: n\n  x: x\n");
  EXPECT_EQ(keysOf(OrderedLinks(&p)), (std::vector<std::string>{"x"}));
  // linksOrder still names x after this, so the empty result shows that Links has the last word.
  p.Links->erase("x");
  EXPECT_TRUE(OrderedLinks(&p).empty());
  EXPECT_TRUE(OrderedLinks(nullptr).empty());
  // An empty mapping is a declared value, unlike a missing or null one.
  PagesSettings empty = pagesOf("links: {}\n");
  ASSERT_TRUE(empty.Links.has_value());
  EXPECT_TRUE(OrderedLinks(&empty).empty());
  PagesSettings noLinks = pagesOf("enabled: false\n");
  EXPECT_TRUE(OrderedLinks(&noLinks).empty());
}

TEST(PagesDecode, AnAliasedOrNullLinkMapKeepsNoOrder) {
  auto doc = yaml::Parse("shared: &l {x: https://x}\npages:\n  links: *l\n");
  ASSERT_TRUE(doc.ok());
  // The root's children are shared, its mapping, pages and its mapping, so index 3 is the value of
  // pages.
  auto pages = DecodePagesSettings(*doc->Root().Children()[3]);
  ASSERT_TRUE(pages.ok());
  // The alias is followed when the values are decoded but not when the order is recorded, so the
  // listing falls back to table order.
  EXPECT_TRUE(pages->linksOrder.empty());
  EXPECT_EQ(pages->Links->at("x"), "https://x");
  EXPECT_EQ(keysOf(OrderedLinks(&*pages)), (std::vector<std::string>{"x"}));
  EXPECT_FALSE(pagesOf("links:\n").Links.has_value());
}

TEST(PagesDecode, RefusesASequenceForTheLinkMap) {
  auto doc = yaml::Parse("links: [a]\n");
  auto pages = DecodePagesSettings(doc->Root());
  ASSERT_FALSE(pages.ok());
  EXPECT_EQ(pages.error().Message(), "line 1, column 8: cannot decode !!seq into pages.links (mapping of texts)");
}

// Unquoted booleans in any of these letter cases become lower-case text, while quoted text keeps
// its spelling: True gives "true" but "True" in quotes stays "True". The word yes is kept as
// written.
TEST(SocialReadmeDecode, StoresBooleanSponsorsAsText) {
  struct Case {
    const char* value;
    const char* want;
  } cases[] = {
      {"false", "false"}, {"FALSE", "false"}, {"True", "true"}, {"\"false\"", "false"},
      {"\"True\"", "True"}, {"auto", "auto"}, {"yes", "yes"},
  };
  for (const auto& c : cases) {
    auto doc = yaml::Parse(std::string("sponsors: ") + c.value + "\n");
    ASSERT_TRUE(doc.ok());
    auto r = DecodeSocialReadmeSettings(doc->Root());
    ASSERT_TRUE(r.ok()) << r.error().Message();
    EXPECT_EQ(r->Sponsors, std::optional<std::string>(c.want)) << c.value;
  }
}

TEST(SocialReadmeDecode, NestedUnderSocialToo) {
  auto doc = yaml::Parse("readme:\n  sponsors: TRUE\n  star_history:\n    min_stars: 0\n");
  ASSERT_TRUE(doc.ok());
  auto s = Decode<SocialSettings>(doc->Root(), "social");
  ASSERT_TRUE(s.ok()) << s.error().Message();
  EXPECT_EQ(s->Readme->Sponsors, "true");
  // A written 0 counts as declared, while the unwritten neighbour stays absent.
  EXPECT_EQ(s->Readme->StarHistory->MinStars, 0);
  EXPECT_FALSE(s->Readme->StarHistory->MinDays.has_value());
}

}  // namespace
}  // namespace vestak::model
