/*
 * Pins the registry's contents, order and words, and checks that catalogue reads succeed or fail
 * exactly as promised. The registry tests compare the lists with literal paths and totals, so
 * adding or moving a row means updating the numbers here. The content tests read the real embedded
 * tree, both directly and through Content, and examine the error message as well as the typed
 * cause. Comparisons between an enumerator and a word rely on the operators from the testing
 * header.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "internal/platform/embedded.hpp"
#include "internal/platform/word_table_testing.hpp"
#include "internal/swatch/pages_workflow.hpp"
#include "internal/swatch/registry.hpp"
#include "internal/swatch/registry_testing.hpp"

namespace vestak::swatch {
namespace {

// The words are what users write in their configuration, so changing one would break existing
// files even though the code still compiled.
TEST(AlterationModeWords, EveryModeHasItsConfigurationWord) {
  platform::ExpectExactDistinctWords(kAlterationModeWords, {
                                                               {AlterationMode::Always, "always"},
                                                               {AlterationMode::FirstFit, "first-fit"},
                                                               {AlterationMode::Never, "never"},
                                                               {AlterationMode::Triggered, "triggered"},
                                                           });
  // Lookup is exact: case, the separator, surrounding whitespace and a trailing newline all
  // matter, and an empty text finds nothing.
  for (std::string_view text : {"Always", "first_fit", "firstfit", " never", "never\n", ""}) {
    EXPECT_FALSE(kAlterationModeWords.find(text).has_value()) << text;
  }
  // No registry row is triggered.
  for (const Swatch& s : All()) EXPECT_NE(s.DefaultAlteration, AlterationMode::Triggered) << s.Path;
}

// The same check for categories, including near misses in case and wording.
TEST(CategoryWords, EveryCategoryHasItsRegistryWord) {
  platform::ExpectExactDistinctWords(kCategoryWords, {
                                                         {Category::Development, "development"},
                                                         {Category::Health, "health"},
                                                     });
  for (std::string_view text : {"Health", "community health", ""}) {
    EXPECT_FALSE(kCategoryWords.find(text).has_value()) << text;
  }
}

TEST(Registry, PathsAreTheSortedRegistryPaths) {
  auto paths = Paths();
  ASSERT_EQ(paths.size(), 37u);
  EXPECT_EQ(paths.front(), ".editorconfig");
  EXPECT_EQ(paths[1], ".envrc");
  // In byte order the underscore follows the upper-case letters, so "wiki/Home.md" comes before
  // "wiki/_Footer.md" and "wiki/_Sidebar.md" ends the list.
  EXPECT_EQ(paths.back(), "wiki/_Sidebar.md");
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  // In a sorted list equal paths would be neighbours, so finding no equal pair proves that no path
  // is registered twice.
  EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
  // Every dotted path comes before CODE_OF_CONDUCT.md, which comes before the lower-case names.
  auto coc = std::find(paths.begin(), paths.end(), "CODE_OF_CONDUCT.md");
  // Stops the test before the loop below, which would otherwise run to the end of the list and
  // report misleading failures.
  ASSERT_NE(coc, paths.end());
  for (auto it = paths.begin(); it != coc; ++it) EXPECT_EQ((*it)[0], '.') << *it;
}

TEST(Registry, AllKeepsRegistryOrderAndTotals) {
  auto all = All();
  ASSERT_EQ(all.size(), 37u);
  EXPECT_EQ(all.front(), (Swatch{".gitignore", AlterationMode::FirstFit, Category::Development}));
  // Position 27 counts from zero and pins a row in the middle of the table, so a row inserted or
  // removed earlier shows up even if both ends stay the same.
  EXPECT_EQ(all[27], (Swatch{".github/workflows/vestak-pages.yml", AlterationMode::Always, Category::Development}));
  EXPECT_EQ(all.back(), (Swatch{".vestak.yml", AlterationMode::Always, Category::Development}));
  int health = 0, always = 0, firstFit = 0, never = 0;
  for (const auto& s : all) {
    // Each comparison yields a bool that adds 0 or 1 to its counter.
    health += s.Category == "health";
    always += s.DefaultAlteration == "always";
    firstFit += s.DefaultAlteration == "first-fit";
    never += s.DefaultAlteration == "never";
  }
  // The three mode totals, 10, 26 and 1, add up to the 37 rows, so no row has a mode left
  // uncounted. Health is counted separately because it cuts across the modes.
  EXPECT_EQ(health, 10);
  EXPECT_EQ(always, 10);
  EXPECT_EQ(firstFit, 26);
  EXPECT_EQ(never, 1);
}

// Changes a path, changes a mode and drops the last row of one result, then asks again; the second
// list must show none of it.
TEST(Registry, AllReturnsACopy) {
  auto first = All();
  first[0].Path = "changed";
  first[0].DefaultAlteration = AlterationMode::Never;
  first.pop_back();
  auto second = All();
  ASSERT_EQ(second.size(), 37u);
  EXPECT_EQ(second[0].Path, ".gitignore");
  EXPECT_EQ(second[0].DefaultAlteration, "first-fit");
}

// The expected list is in table order, not sorted: "SECURITY.md" comes before
// "CODE_OF_CONDUCT.md", and the dotted paths come last.
TEST(Registry, HealthSwatchesInRegistryOrder) {
  std::vector<std::string> got;
  for (const auto& s : HealthSwatches()) got.push_back(s.Path);
  std::vector<std::string> want = {
      "SECURITY.md", "CODE_OF_CONDUCT.md", "CONTRIBUTING.md", "SUPPORT.md",
      ".github/FUNDING.yml", ".github/dependabot.yml", ".github/ISSUE_TEMPLATE/bug_report.yml",
      ".github/ISSUE_TEMPLATE/feature_request.yml", ".github/ISSUE_TEMPLATE/config.yml",
      ".github/pull_request_template.md"};
  EXPECT_EQ(got, want);
}

// Membership compares whole paths, without prefixes, case folding or cleaning. "pages/static.yml"
// shares the directory of the starter files but is a workflow template, and "wiki/" is only a
// directory, so neither belongs to a group.
TEST(Registry, MembershipIsExact) {
  struct Case {
    const char* path;
    bool pages;
    bool wiki;
  };
  for (const Case& c : std::vector<Case>{
           {"pages/index.html", true, false},
           {"pages/style.css", true, false},
           {"pages/theme.js", true, false},
           {"pages/icon.svg", true, false},
           {"pages/index.htm", false, false},
           {"pages/static.yml", false, false},
           {"/pages/index.html", false, false},
           {".github/workflows/vestak-wiki.yml", false, true},
           {"wiki/Home.md", false, true},
           {"wiki/home.md", false, false},
           {"wiki/_Sidebar.md", false, true},
           {"wiki/_Footer.md", false, true},
           {"wiki/", false, false},
           {"", false, false},
       }) {
    EXPECT_EQ(IsPagesStarter(c.path), c.pages) << c.path;
    EXPECT_EQ(IsWiki(c.path), c.wiki) << c.path;
  }
  EXPECT_EQ(PagesStarterPaths(),
            (std::vector<std::string>{"pages/index.html", "pages/style.css", "pages/theme.js", "pages/icon.svg"}));
}

// Ties the table to the embedded tree: a row added without its file fails here. The Pages workflow
// is the one exception and must not have a stored copy, since Content would never read it.
TEST(Content, EveryRowButThePagesWorkflowHasACatalogueFile) {
  for (const auto& s : All()) {
    auto direct = platform::ReadEmbedded("swatches/" + s.Path);
    if (s.Path == ".github/workflows/vestak-pages.yml") {
      EXPECT_FALSE(direct.has_value()) << "the Pages workflow is rendered, not stored";
    } else {
      EXPECT_TRUE(direct.has_value()) << s.Path;
    }
    auto c = Content(s.Path);
    ASSERT_TRUE(c.ok()) << s.Path << ": " << c.error().Message();
    // An empty file would still read successfully, so the content is checked as well.
    EXPECT_FALSE(c->empty()) << s.Path;
  }
}

// Compares the whole text with a direct rendering, then checks a few fragments, so the test does
// not depend only on two calls to the same renderer agreeing.
TEST(Content, PagesWorkflowPathIsTheRenderedStaticWorkflow) {
  auto c = Content(".github/workflows/vestak-pages.yml");
  ASSERT_TRUE(c.ok()) << c.error().Message();
  auto want = PagesContent("static", "pages", "main");
  ASSERT_TRUE(want.ok());
  EXPECT_EQ(*c, *want);
  EXPECT_EQ(c->rfind("# Managed by Vestak: pages\n# Generator: static\n", 0), 0u);
  EXPECT_NE(c->find("      - \"main\"\n"), std::string::npos);
  EXPECT_NE(c->find("SITE_PATH: \"pages\"\n"), std::string::npos);
  EXPECT_EQ(c->find("[["), std::string::npos);
}

// Content does not consult the registry, so supporting files such as the workflow templates can be
// read although no row names them.
TEST(Content, ServesFilesOutsideTheRegistry) {
  for (const char* p : {"go/dependabot-disabled.yml", "social/vestak-social.yml", "pages/static.yml",
                        "pages/hugo.yml", "pages/jekyll.yml"}) {
    auto c = Content(p);
    EXPECT_TRUE(c.ok()) << p << ": " << c.error().Message();
  }
}

TEST(Content, RefusalsNameThePathAndWrapTheCause) {
  struct Case {
    std::string path;
    std::string cause;
  };
  // The cause tells three cases apart: a directory fails with "read", while a missing file and a
  // malformed path fail with "open". Names are case-sensitive, so "pages/Index.html" does not
  // exist, and a path with "." or ".." elements is refused even where it would resolve to a real
  // file.
  for (const Case& c : std::vector<Case>{
           {"pages", "read swatches/pages: is a directory"},
           {".github", "read swatches/.github: is a directory"},
           {"no/such/file.txt", "open swatches/no/such/file.txt: file does not exist"},
           {"pages/Index.html", "open swatches/pages/Index.html: file does not exist"},
           {"", "open swatches/: invalid argument"},
           {"pages/", "open swatches/pages/: invalid argument"},
           {"/pages/index.html", "open swatches//pages/index.html: invalid argument"},
           {"pages//index.html", "open swatches/pages//index.html: invalid argument"},
           {"pages/./index.html", "open swatches/pages/./index.html: invalid argument"},
           {"../swatches/pages/index.html", "open swatches/../swatches/pages/index.html: invalid argument"},
           {"wiki/../pages/index.html", "open swatches/wiki/../pages/index.html: invalid argument"},
       }) {
    auto r = Content(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().Message(), "swatch \"" + c.path + "\" not found in embedded files: " + c.cause);
    // The cause must be recoverable by type through the wrapping, so callers can inspect the path
    // and reason without parsing the message.
    auto* cause = r.error().As<EmbeddedPathError>();
    ASSERT_NE(cause, nullptr) << c.path;
    EXPECT_EQ(cause->path(), "swatches/" + c.path);
  }
}

// Quotes and newlines in a path are escaped, which keeps the message on one line and shows where
// the path ends.
TEST(Content, PathIsQuotedInTheMessage) {
  auto r = Content("bad\"name\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message().rfind("swatch \"bad\\\"name\\n\" not found in embedded files: ", 0), 0u)
      << r.error().Message();
}

}  // namespace
}  // namespace vestak::swatch
