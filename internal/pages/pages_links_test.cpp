/*
 * Checks the links region in two ways: through `renderStaticPages` with a configuration written as
 * YAML, and through `replacePagesLinks` with settings filled in memory. Output is compared in
 * parts, such as the order of the labels or the end of the page, and in full where a region must
 * come out empty or a page untouched. Error texts are compared as well, since they tell which
 * region or address was refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/pages/pages_links.hpp"
#include "internal/pages/pages_test_support.hpp"

namespace vestak::pages {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kURL = "https://github.com/octo/hello";
// An empty region, indented by two spaces inside a `div`. The indent has to reappear in the
// generated lines, and the `div` has to survive.
constexpr const char* kLinksRegion = "<div>\n  <!-- vestak:links:start -->\n  <!-- vestak:links:end -->\n</div>\n";

// Collects the `aria-label` values in page order. The 12 characters skipped are the attribute
// name, the equals sign and the opening quote. The `nav` has a label too, so a filled region gives
// "Connect" ahead of its buttons.
std::vector<std::string> labels(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = text.find("aria-label=\""); at != std::string::npos; at = text.find("aria-label=\"", at + 1)) {
    size_t start = at + 12;
    out.push_back(text.substr(start, text.find('"', start) - start));
  }
  return out;
}

TEST(PagesLinksTest, ButtonsFollowTheOrderWrittenInTheConfiguration) {
  config::Config cfg = ConfigFrom(
      "pages:\n  enabled: true\n  links:\n    email: team@example.org\n"
      "    mastodon: https://mastodon.social/@octo\n    website: https://example.org/?a=1&b=2\n");
  Result<std::string> out = renderStaticPages(cfg, kLinksRegion, kURL);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  const model::PagesLinkType* website = model::FindPagesLinkType("website");
  const model::PagesLinkType* mastodon = model::FindPagesLinkType("mastodon");
  const model::PagesLinkType* email = model::FindPagesLinkType("email");
  ASSERT_TRUE(website && mastodon && email);
  EXPECT_THAT(labels(*out), ElementsAre("Connect", "Email", "Mastodon", "Website"));
  // The address is escaped; labels and mask addresses are not.
  EXPECT_THAT(*out, HasSubstr("href=\"https://example.org/?a=1&amp;b=2\""));
  EXPECT_THAT(*out, HasSubstr("href=\"mailto:team@example.org\""));
  // The expected address is built from the table's own icon name, so choosing another icon there
  // does not break the check. Both the prefixed and the plain mask property have to point to it.
  std::string mask = pagesIconMaskURL(mastodon->Icon);
  EXPECT_THAT(*out, HasSubstr("-webkit-mask:url('" + mask + "') center/contain no-repeat;mask:url('" + mask + "')"));
  // Cuts the page right after the line that holds `<nav`, so that `EndsWith` tests this line
  // together with the indent taken over from the marker.
  EXPECT_THAT(out->substr(0, out->find('\n', out->find("<nav")) + 1),
              ::testing::EndsWith("  <nav class=\"connection-links\" aria-label=\"Connect\" "
                                  "style=\"display:flex;flex-wrap:wrap;gap:0.4rem\">\n"));
  EXPECT_THAT(*out, ::testing::EndsWith("></span></a>\n  </nav>\n  <!-- vestak:links:end -->\n</div>\n"));
}

TEST(PagesLinksTest, TheIconSetFollowsTheIconName) {
  EXPECT_EQ(pagesIconMaskURL("mark-github-24"),
            "https://cdn.jsdelivr.net/npm/@primer/octicons@19.36.0/build/svg/mark-github-24.svg");
  // The suffix alone decides: `-24` without a name still selects the first set, while `x-2` below
  // does not.
  EXPECT_EQ(pagesIconMaskURL("-24"), "https://cdn.jsdelivr.net/npm/@primer/octicons@19.36.0/build/svg/-24.svg");
  EXPECT_EQ(pagesIconMaskURL("mastodon"), "https://cdn.jsdelivr.net/npm/simple-icons@16.30.0/icons/mastodon.svg");
  EXPECT_EQ(pagesIconMaskURL("x-2"), "https://cdn.jsdelivr.net/npm/simple-icons@16.30.0/icons/x-2.svg");
}

TEST(PagesLinksTest, EmptyAddressesEmptyTheRegion) {
  config::Config cfg = ConfigFrom("pages:\n  enabled: true\n  links:\n    website: \"\"\n");
  // The old paragraph has to go although no button takes its place, since everything between the
  // markers is replaced.
  const std::string full = "<div>\n  <!-- vestak:links:start -->\n  <p>old</p>\n  <!-- vestak:links:end -->\n</div>\n";
  EXPECT_EQ(renderStaticPages(cfg, full, kURL).value_or(""), kLinksRegion);
}

TEST(PagesLinksTest, DeclaredLinksNeedTheirRegion) {
  config::Config cfg = ConfigFrom("pages:\n  enabled: true\n  links:\n    website: https://example.org\n");
  // A page without the markers has no place for the declared links, so this is an error and not a
  // silent skip.
  EXPECT_EQ(renderStaticPages(cfg, "<p>no links here</p>\n", kURL).error().Message(),
            "pages.links requires exactly one <!-- vestak:links:start --> and <!-- vestak:links:end --> in index.html");
  // Without declared links the region is not looked at.
  config::Config plain = ConfigFrom("pages:\n  enabled: true\n");
  EXPECT_EQ(renderStaticPages(plain, "<p>no links here</p>\n", kURL).value_or(""), "<p>no links here</p>\n");
}

TEST(PagesLinksTest, AnAddressThatWouldRunInThePageIsRefused) {
  // The loader admits only https addresses; a configuration built in
  // memory may still carry anything, and the page must not run it.
  for (const char* address : {"javascript:alert(1)", "JavaScript:alert(1)", "data:text/html,<script>x</script>",
                              "vbscript:msgbox", " javascript:alert(1)", "java\tscript:alert(1)"}) {
    // The last two addresses put a blank before the scheme or a tab inside it. They are refused
    // for those characters, before a scheme is looked for.
    model::PagesSettings pages;
    pages.Enabled = true;
    pages.Links = std::map<std::string, std::string>{{"website", address}};
    Result<std::string> out = replacePagesLinks(kLinksRegion, pages);
    EXPECT_THAT(out.error().Message(), HasSubstr("must be an https or http address")) << address;
  }
  // The capitals in `HTTP:` show that case does not matter, and `a/b:c` shows that a colon after a
  // slash starts no scheme.
  for (const char* address : {"https://example.org", "HTTP://example.org", "docs/index.html", "/about", "a/b:c"}) {
    model::PagesSettings pages;
    pages.Enabled = true;
    pages.Links = std::map<std::string, std::string>{{"website", address}};
    Result<std::string> out = replacePagesLinks(kLinksRegion, pages);
    EXPECT_TRUE(out.ok()) << address << ": " << out.error().Message();
  }
}

TEST(PagesLinksTest, RegionsRenderInOrderAndTheFirstErrorWins) {
  config::Config cfg =
      ConfigFrom("license: MIT\npages:\n  enabled: true\n  links:\n    website: https://example.org\n");
  // The first page has a navigation start without its end as well as a licence end without its
  // start. Navigation is rendered first, so its message is the one returned.
  const std::string badLicense = "<!-- vestak:license:end -->\n";
  EXPECT_EQ(renderStaticPages(cfg, "<!-- vestak:navigation:start -->\n" + badLicense, kURL).error().Message(),
            "pages navigation requires exactly one <!-- vestak:navigation:start --> and <!-- vestak:navigation:end "
            "--> in index.html");
  // With the navigation marker gone the licence fault comes up, still ahead of the links region,
  // which this page lacks too.
  EXPECT_THAT(renderStaticPages(cfg, badLicense, kURL).error().Message(), ::testing::StartsWith("pages license "));
}

}  // namespace
}  // namespace vestak::pages
