/*
 * Exercises workflow rendering and branch filtering against the real embedded templates, comparing
 * fragments of the YAML text rather than parsing it. The rendering tests cover successful output,
 * then each kind of refusal and the order of refusals. The filter tests call workflowBranchFilter
 * directly and also go through PagesContent, which must pass the filter's error on unchanged.
 */
#include <gtest/gtest.h>

#include "internal/swatch/pages_workflow.hpp"

namespace vestak::swatch {
namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(PagesContent, StaticWorkflowForPagesOnMain) {
  auto r = PagesContent("static", "pages", "main");
  ASSERT_TRUE(r.ok()) << r.error().Message();
  // Finding the text at position 0 with rfind is a prefix test: the search may not start later
  // than 0, so a header further down would not count.
  EXPECT_EQ(r->rfind("# Managed by Vestak: pages\n# Generator: static\n", 0), 0u);
  // The leading spaces are part of the expectation, because indentation decides where a key
  // belongs in YAML.
  EXPECT_TRUE(has(*r, "    branches:\n      - \"main\"\n"));
  EXPECT_TRUE(has(*r, "      SITE_PATH: \"pages\"\n"));
  EXPECT_TRUE(has(*r, "          path: \"pages\"\n"));
  EXPECT_TRUE(has(*r, "permissions: {}\n"));
  EXPECT_TRUE(has(*r, "  group: pages\n  cancel-in-progress: false\n"));
  EXPECT_TRUE(has(*r, "      name: github-pages\n      url: ${{ steps.deployment.outputs.page_url }}\n"));
  // `[[` opens a template action, so one left in the output would mean an action was copied
  // instead of evaluated.
  EXPECT_FALSE(has(*r, "[["));
}

// Each generator uploads a different directory: static the site path itself, hugo its `public`
// subdirectory and jekyll its `_site` subdirectory. SITE_PATH stays the path that was passed in,
// so "docs" with jekyll gives SITE_PATH "docs" but an upload path of "docs/_site".
TEST(PagesContent, GeneratorsUploadTheirBuildOutput) {
  struct Case {
    const char* generator;
    const char* path;
    const char* upload;
  };
  for (const Case& c : std::vector<Case>{
           {"static", ".", "path: \".\"\n"},
           {"hugo", ".", "path: \"./public\"\n"},
           {"hugo", "site", "path: \"site/public\"\n"},
           {"jekyll", "docs", "path: \"docs/_site\"\n"},
       }) {
    auto r = PagesContent(c.generator, c.path, "main");
    ASSERT_TRUE(r.ok()) << c.generator << ": " << r.error().Message();
    EXPECT_TRUE(has(*r, std::string("# Generator: ") + c.generator + "\n")) << c.generator;
    EXPECT_TRUE(has(*r, std::string("          ") + c.upload)) << c.generator << "\n" << *r;
    EXPECT_TRUE(has(*r, std::string("      SITE_PATH: \"") + c.path + "\"\n")) << c.generator;
    EXPECT_FALSE(has(*r, "[[")) << c.generator;
  }
  // These fragments belong to one generator's template each, so they show that the right template
  // was chosen and not just the right header.
  auto jekyll = PagesContent("jekyll", "docs", "main");
  ASSERT_TRUE(jekyll.ok());
  EXPECT_TRUE(has(*jekyll, "          working-directory: \"docs\"\n"));
  EXPECT_TRUE(has(*jekyll, "ruby/setup-ruby@"));
  auto hugo = PagesContent("hugo", "site", "main");
  ASSERT_TRUE(hugo.ok());
  EXPECT_TRUE(has(*hugo, "hugo --gc --minify --destination public"));
  EXPECT_TRUE(has(*hugo, "          submodules: recursive\n"));
}

// Covers characters that the path and branch checks let through but that have to be escaped inside
// a double-quoted scalar. The quote and the tab in the path become `\"` and `\t`, while non-ASCII
// letters are written as they are.
TEST(PagesContent, ValuesAreWrittenAsEscapedDoubleQuotedScalars) {
  auto r = PagesContent("static", "we\"ird/pa\tth", "a+b!c");
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_TRUE(has(*r, "      SITE_PATH: \"we\\\"ird/pa\\tth\"\n")) << *r;
  // The filter escapes + and ! with a backslash; quoting doubles it.
  EXPECT_TRUE(has(*r, "      - \"a\\\\+b\\\\!c\"\n")) << *r;
  auto nonAscii = PagesContent("static", "dokümente", "veröffentlichung");
  ASSERT_TRUE(nonAscii.ok());
  EXPECT_TRUE(has(*nonAscii, "SITE_PATH: \"dokümente\"\n"));
  EXPECT_TRUE(has(*nonAscii, "- \"veröffentlichung\"\n"));
}

// Generator names match exactly: another case, a trailing blank or an empty name is refused, and
// the message repeats the name as given.
TEST(PagesContent, UnsupportedGenerator) {
  for (const char* g : {"Hugo", "", "static ", "gatsby", "JEKYLL"}) {
    auto r = PagesContent(g, "pages", "main");
    ASSERT_FALSE(r.ok()) << g;
    EXPECT_EQ(r.error().Message(), std::string("unsupported pages generator \"") + g + "\"");
  }
}

TEST(PagesContent, UnsafePaths) {
  // The explicit length 3 keeps the NUL and the "b" after it; building the string from the literal
  // alone would stop at "a".
  for (const std::string& p : std::vector<std::string>{
           "", "/pages", "a//b", "./a", "a/", "a/../b", "a/..", "..", "../x", "a\\b", "a\rb", "a\nb",
           std::string("a\0b", 3), "site/${{ github.token }}", "a/./b"}) {
    auto r = PagesContent("static", p, "main");
    ASSERT_FALSE(r.ok()) << p;
    EXPECT_EQ(r.error().Message().rfind("unsafe pages path \"", 0), 0u) << r.error().Message();
  }
  // The accepted neighbours of the refused paths: "." is already clean, and dots inside or filling
  // an element are not a `..` element.
  for (const char* p : {".", "pages", "docs/site", "a..b", "...", "x/y.z"}) {
    EXPECT_TRUE(PagesContent("static", p, "main").ok()) << p;
  }
  EXPECT_EQ(PagesContent("static", "a\nb", "main").error().Message(), "unsafe pages path \"a\\nb\"");
}

// Each call repairs one more argument, so the message moves from generator to path to branch.
// Callers see only the first fault.
TEST(PagesContent, FaultsAreReportedGeneratorFirstThenPath) {
  EXPECT_EQ(PagesContent("Hugo", "/abs", "a..b").error().Message(), "unsupported pages generator \"Hugo\"");
  EXPECT_EQ(PagesContent("hugo", "/abs", "a..b").error().Message(), "unsafe pages path \"/abs\"");
  EXPECT_EQ(PagesContent("hugo", "site", "a..b").error().Message(), "unsafe workflow branch \"a..b\"");
}

TEST(WorkflowBranchFilter, RefusedBranches) {
  for (const std::string& b : std::vector<std::string>{
           "", "release/", "-release", "/release", "release..x", "a@{1}", "a:b", "a~1", "a^", "a?", "a*",
           "a[b", "a\\b", "a\rb", "a\nb", std::string("a\0b", 3), "x${{ github.actor }}"}) {
    auto r = workflowBranchFilter(b);
    ASSERT_FALSE(r.ok()) << b;
    // The same branch through PagesContent must give the identical message, so no prefix may be
    // added around the filter's error.
    auto viaPages = PagesContent("static", "pages", b);
    ASSERT_FALSE(viaPages.ok()) << b;
    EXPECT_EQ(viaPages.error().Message(), r.error().Message());
  }
  EXPECT_EQ(workflowBranchFilter("release/").error().Message(), "unsafe workflow branch \"release/\"");
  EXPECT_EQ(workflowBranchFilter("").error().Message(), "unsafe workflow branch \"\"");
  // The tab is not what gets this name refused, the colon is; the tab shows that the message
  // escapes control characters.
  EXPECT_EQ(workflowBranchFilter("a\tb:").error().Message(), "unsafe workflow branch \"a\\tb:\"");
}

// Only "+" and "!" gain a backslash, one for each occurrence, so "++!!" grows from four characters
// to eight. Slashes, blanks, single dots and non-ASCII letters pass through untouched.
TEST(WorkflowBranchFilter, EscapesPlusAndBang) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : std::vector<Case>{
           {"main", "main"},
           {"feature/x", "feature/x"},
           {"a+b!c", "a\\+b\\!c"},
           {"release+1", "release\\+1"},
           {"++!!", "\\+\\+\\!\\!"},
           {"with blank", "with blank"},
           {"ünïcode", "ünïcode"},
           {"a.b", "a.b"},
       }) {
    auto r = workflowBranchFilter(c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.error().Message();
    EXPECT_EQ(*r, c.out);
  }
}

}  // namespace
}  // namespace vestak::swatch
