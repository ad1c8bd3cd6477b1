/*
 * Tests the pages checks mostly from YAML text, so that a row covers decoding as well as
 * validation, and compares the complete message. The link order and the shared path test are
 * exercised directly with values built in code, which allows inputs such as links without a
 * written order. An empty expected text means that the check passes. Rows that pass sit beside
 * rows just over a limit, so a shifted boundary shows up.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "internal/config/validate_fixture.hpp"
#include "internal/config/validate_pages.hpp"

namespace vestak::config {
namespace {

using testing_fixture::CheckRow;
using testing_fixture::RunRows;

// Puts the body under the top-level pages key. The body must bring its own indentation and line
// ends: two spaces for a setting and four for a link, as in "  links:\n    x: ...". Without the
// indentation a setting would become a top-level key.
std::string pages(const std::string& body) { return "pages:\n" + body; }

// The texts are written out again here instead of being taken from the code under test, so
// changing a message there fails the rows until the expectation is changed too. The field name is
// part of each text.
const char kComponents[] = "pages.path must not contain empty, dot, or traversal components";
const char kDirectory[] = "pages.path must be a safe project-relative directory";
const char kBranch[] = "pages.branch must be a valid branch name";
const char kDomain[] = "pages.cname must be a domain without a scheme or path";

// Most rows set a single field, because ValidatePages returns the first failure and a second fault
// could hide the one being tested. Where a row does hold two bad links, the order between them is
// what it tests. Passing values are included for each group, which would expose a check that
// refuses too much.
TEST(ValidatePages, Table) {
  // 63 bytes is the longest label a domain name may have. The rows use this label as it is for the
  // pass and add one more "a" to get 64 for the failure.
  const std::string l63(63, 'a');
  // The lengths add up to 63 + 1 + 62 + 1 + 62 + 1 + 63 = 253 bytes, counting the three dots. No
  // label is over 63, so this row tests the limit on the whole name and not the one on a label.
  const std::string name253 =
      std::string(63, 'a') + "." + std::string(62, 'b') + "." + std::string(62, 'c') + "." + std::string(63, 'd');
  const CheckRow rows[] = {
      {"no pages", "license: MIT\n", ValidatePages, ""},
      {"valid declaration", pages(R"(  enabled: true
  generator: static
  path: site/public
  branch: main
  cname: docs.example.com
  links:
    bluesky: https://bsky.app/profile/me
    website: https://example.com/
    email: me@example.com
    x: ""
)"),
       ValidatePages, ""},
      {"unknown key in declared order", pages("  enabled: true\n  theme: dark\n"), ValidatePages,
       "unrecognised pages setting \"theme\" in config; valid settings: enabled, generator, path, branch, cname, "
       "links"},
      {"generator", pages("  generator: Hugo\n"), ValidatePages, "pages.generator must be static, hugo, or jekyll"},
      {"generator jekyll", pages("  generator: jekyll\n"), ValidatePages, ""},
      // path
      {"path docs", pages("  path: docs\n"), ValidatePages, ""},
      {"path trailing slash", pages("  path: docs/\n"), ValidatePages, kComponents},
      {"path dot component", pages("  path: ./docs\n"), ValidatePages, kComponents},
      {"path doubled slash", pages("  path: a//b\n"), ValidatePages, kComponents},
      {"path traversal", pages("  path: ../x\n"), ValidatePages, kComponents},
      {"path absolute", pages("  path: /docs\n"), ValidatePages, kDirectory},
      {"path colon", pages("  path: \"c:docs\"\n"), ValidatePages, kDirectory},
      {"path dollar", pages("  path: $HOME\n"), ValidatePages, kDirectory},
      {"path backslash", pages("  path: \"a\\\\b\"\n"), ValidatePages, kDirectory},
      {"path quote", pages("  path: it's\n"), ValidatePages, kDirectory},
      {"path empty", pages("  path: \"\"\n"), ValidatePages, kDirectory},
      {"path tab", pages("  path: \"do\\tcs\"\n"), ValidatePages, "pages.path must not contain control characters"},
      // branch
      {"branch feature/x", pages("  branch: feature/x\n"), ValidatePages, ""},
      {"branch -x", pages("  branch: \"-x\"\n"), ValidatePages, kBranch},
      {"branch @", pages("  branch: \"@\"\n"), ValidatePages, kBranch},
      {"branch x.", pages("  branch: x.\n"), ValidatePages, kBranch},
      {"branch a..b", pages("  branch: a..b\n"), ValidatePages, kBranch},
      {"branch a@{b", pages("  branch: a@{b\n"), ValidatePages, kBranch},
      {"branch with space", pages("  branch: \"a b\"\n"), ValidatePages, kBranch},
      {"branch x.lock", pages("  branch: x.lock\n"), ValidatePages, kBranch},
      {"branch a/.b", pages("  branch: a/.b\n"), ValidatePages, kBranch},
      {"branch a//b", pages("  branch: a//b\n"), ValidatePages, kBranch},
      {"branch empty", pages("  branch: \"\"\n"), ValidatePages, kBranch},
      {"branch DEL", pages("  branch: \"a\\x7fb\"\n"), ValidatePages, kBranch},
      // cname
      {"cname empty", pages("  cname: \"\"\n"), ValidatePages, ""},
      {"cname two labels", pages("  cname: example.com\n"), ValidatePages, ""},
      {"cname single label", pages("  cname: localhost\n"), ValidatePages, kDomain},
      {"cname IPv4", pages("  cname: 192.0.2.1\n"), ValidatePages, kDomain},
      {"cname IPv6", pages("  cname: \"2001:db8::1\"\n"), ValidatePages, kDomain},
      {"cname label 63", pages("  cname: " + l63 + ".com\n"), ValidatePages, ""},
      {"cname label 64", pages("  cname: " + l63 + "a.com\n"), ValidatePages, kDomain},
      {"cname 253 bytes", pages("  cname: " + name253 + "\n"), ValidatePages, ""},
      {"cname 254 bytes", pages("  cname: " + name253 + "d\n"), ValidatePages, kDomain},
      {"cname trailing dot", pages("  cname: example.com.\n"), ValidatePages, kDomain},
      {"cname leading hyphen", pages("  cname: -a.example.com\n"), ValidatePages, kDomain},
      {"cname trailing hyphen", pages("  cname: a-.example.com\n"), ValidatePages, kDomain},
      {"cname underscore", pages("  cname: a_b.example.com\n"), ValidatePages, kDomain},
      {"cname scheme", pages("  cname: https://example.com\n"), ValidatePages, kDomain},
      {"cname path", pages("  cname: example.com/docs\n"), ValidatePages, kDomain},
      // links
      {"link unknown key", pages("  links:\n    github: https://github.com/me\n"), ValidatePages,
       "unknown pages.links key \"github\""},
      {"link empty with hugo", pages("  generator: hugo\n  links:\n    website: \"\"\n"), ValidatePages, ""},
      {"link with hugo", pages("  generator: hugo\n  links:\n    website: https://example.com\n"), ValidatePages,
       "non-empty pages.links requires generator static"},
      {"link without generator", pages("  links:\n    website: http://example.com\n"), ValidatePages,
       "pages.links.website must be a full HTTPS URL without credentials"},
      {"link scheme in capitals", pages("  links:\n    website: HTTPS://example.com\n"), ValidatePages, ""},
      {"link with user", pages("  links:\n    mastodon: https://me@example.social/\n"), ValidatePages,
       "pages.links.mastodon must be a full HTTPS URL without credentials"},
      {"link without host", pages("  links:\n    feed: https:///feed.xml\n"), ValidatePages,
       "pages.links.feed must be a full HTTPS URL without credentials"},
      {"link with backslash", pages("  links:\n    feed: \"https://example.com\\\\feed\"\n"), ValidatePages,
       "pages.links.feed must be a full HTTPS URL without credentials"},
      {"link with space", pages("  links:\n    website: \"https://example.com/a b\"\n"), ValidatePages,
       "pages.links.website must not exceed 2048 bytes or contain whitespace or control characters"},
      {"link with no-break space", pages("  links:\n    website: \"https://example.com/\\u00a0\"\n"),
       ValidatePages,
       "pages.links.website must not exceed 2048 bytes or contain whitespace or control characters"},
      {"link with control", pages("  links:\n    website: \"https://example.com/\\e\"\n"), ValidatePages,
       "pages.links.website must not exceed 2048 bytes or contain whitespace or control characters"},
      {"link of 2048 bytes", pages("  links:\n    website: https://example.com/" + std::string(2028, 'a') + "\n"),
       ValidatePages, ""},
      {"link of 2049 bytes", pages("  links:\n    website: https://example.com/" + std::string(2029, 'a') + "\n"),
       ValidatePages,
       "pages.links.website must not exceed 2048 bytes or contain whitespace or control characters"},
      {"email display name", pages("  links:\n    email: \"Me <me@example.com>\"\n"), ValidatePages,
       "pages.links.email must not exceed 2048 bytes or contain whitespace or control characters"},
      {"email display name without space", pages("  links:\n    email: \"Me<me@example.com>\"\n"), ValidatePages,
       "pages.links.email must be a bare email address without mail headers"},
      {"email angle brackets", pages("  links:\n    email: \"<me@example.com>\"\n"), ValidatePages,
       "pages.links.email must be a bare email address without mail headers"},
      {"email with header", pages("  links:\n    email: me@example.com?subject=hi\n"), ValidatePages,
       "pages.links.email must be a bare email address without mail headers"},
      {"email with percent", pages("  links:\n    email: me%40@example.com\n"), ValidatePages,
       "pages.links.email must be a bare email address without mail headers"},
      {"email as URL", pages("  links:\n    email: mailto:me@example.com\n"), ValidatePages,
       "pages.links.email must be a bare email address without mail headers"},
      // the links are examined in the order they were written
      {"first written failure wins",
       pages("  links:\n    x: http://x.example\n    bluesky: \"\"\n    website: http://example.com\n"),
       ValidatePages, "pages.links.x must be a full HTTPS URL without credentials"},
      {"first written failure wins, other order",
       pages("  links:\n    website: http://example.com\n    x: http://x.example\n"), ValidatePages,
       "pages.links.website must be a full HTTPS URL without credentials"},
      {"unknown key after a bad link", pages("  links:\n    feed: ftp://f\n    zzz: https://ok.example\n"),
       ValidatePages, "pages.links.feed must be a full HTTPS URL without credentials"},
  };
  // Each row is decoded and checked separately, and a mismatch does not stop the ones after it.
  // The row's name is added to the failure output, so it should be unique enough to find the row.
  RunRows(rows);
}

// Settings built in code have an empty linksOrder, so both links fall to the second pass, which
// sorts them. Each step below changes the same object, and later steps depend on the state left by
// earlier ones.
TEST(ValidatePagesLinks, LinksSetInCodeAreExaminedInKeyOrder) {
  model::PagesSettings pages;
  // Both values are bad on purpose: whichever link is examined first supplies the message, which
  // reveals the order. In byte order "bluesky" comes before "x".
  pages.Links = std::map<std::string, std::string>{{"x", "http://x.example"}, {"bluesky", "ftp://b"}};
  EXPECT_EQ(validatePagesLinks(pages).Message(), "pages.links.bluesky must be a full HTTPS URL without credentials");
  // A written order comes first, and keys it does not hold follow in key order.
  pages.linksOrder = {"x", "gone"};
  // The written order overrides the sorted one: "x" now fails first although "bluesky" is still
  // bad. "gone" has no entry in the map and must not cause an error of its own.
  EXPECT_EQ(validatePagesLinks(pages).Message(), "pages.links.x must be a full HTTPS URL without credentials");
  // With "x" erased, neither name in linksOrder matches an entry, so the first pass reports
  // nothing and the sorted pass decides.
  pages.Links->erase("x");
  pages.Links->emplace("aaa", "");
  // "aaa" sorts before "bluesky", so its failure is the one reported. Its empty value does not
  // excuse it, because the key is tested before the value.
  EXPECT_EQ(validatePagesLinks(pages).Message(), "unknown pages.links key \"aaa\"");
}

// Uses "f" as the field name to show that the caller's label starts the message. The NUL row gives
// its length of 3 to keep the byte after the NUL, and it expects the safe-path message, not the
// control one, because NUL is in the refused byte set. The last row is U+0085, a control character
// that takes two bytes in UTF-8.
TEST(SafeRelativePath, Table) {
  struct Case {
    std::string path, want;
  } cases[] = {
      {"og.png", ""},
      {"pages/og.png", ""},
      {"", "f must be a safe project-relative path"},
      {"/abs", "f must be a safe project-relative path"},
      {"a`b", "f must be a safe project-relative path"},
      {"a\"b", "f must be a safe project-relative path"},
      {std::string("a\0b", 3), "f must be a safe project-relative path"},
      {"a/./b", "f must not contain empty, dot, or traversal components"},
      {"a/", "f must not contain empty, dot, or traversal components"},
      {"a\x1b", "f must not contain control characters"},
      {"a\xc2\x85", "f must not contain control characters"},
  };
  // The path is printed after a mismatch because these rows have no names to tell them apart.
  for (const auto& c : cases) EXPECT_EQ(validateSafeRelativePath("f", c.path).Message(), c.want) << c.path;
}

}  // namespace
}  // namespace vestak::config
