/*
 * Runs the ignore-line, static-page and starter steps against a test directory and checks both the
 * returned rows and the bytes left on disk. Two fixtures, each with its own configuration and
 * hand-filled preparation, reach the code through a small `run` helper that takes only the mode.
 * Where a case compares the modes, the preview goes first: it must leave the disk untouched, so
 * the apply then starts from the same state. Error cases compare the whole message, so new wording
 * in the code has to be copied here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_steps.hpp"
#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_test_support.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::pages {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kURL = "https://github.com/octo/hello";

TEST(PagesIgnoreLineTest, TheSiteDirectoryIsEscapedOnce) {
  EXPECT_EQ(pagesIgnoreLine("pages", "public"), "/pages/public/");
  // A site at `.` adds no segment of its own, so the line is `/_site/` and not `/./_site/`.
  EXPECT_EQ(pagesIgnoreLine(".", "_site"), "/_site/");
  EXPECT_EQ(pagesIgnoreLine("docs/site", "public"), "/docs/site/public/");
  EXPECT_EQ(pagesIgnoreLine("my site", "public"), "/my\\ site/public/");
  // Each special character gains a single backslash: the path `a\b*?[c]#!` becomes
  // `a\\b\*\?\[c\]\#\!`. A second round of escaping would double them and fail here.
  EXPECT_EQ(pagesIgnoreLine("a\\b*?[c]#!", "_site"), "/a\\\\b\\*\\?\\[c\\]\\#\\!/_site/");
}

class PagesIgnoreTest : public PagesDirTest {
 protected:
  Result<std::optional<stage::SwatchResult>> run(stage::ApplyMode mode) {
    return processPagesIgnore(cfg, dir_.path(), mode, &prep);
  }
  // The path is not set here, and the cases below expect it to come out as `pages`.
  pagesPreparation prep = [] {
    pagesPreparation p;
    p.Generator = "hugo";
    return p;
  }();
  config::Config cfg = ConfigFrom("pages:\n  enabled: true\n  generator: hugo\n");
};

TEST_F(PagesIgnoreTest, TheLineIsAppendedUnlessALineMatchesExactly) {
  // A `before` without a value means that the file does not exist, while an empty string is a file
  // with no bytes. An `after` without a value means that the bytes must stay equal to `before`.
  struct ignoreCase {
    const char* name;
    std::optional<std::string> before;
    std::string category;
    std::optional<std::string> after;
  };
  // A line counts as present when it equals the ignore line once its LF or CR LF is taken off.
  // Trailing blanks or a missing leading slash make it a different line, so the entry is appended.
  // A last line without an LF is closed first, or `a` would turn into `a/pages/public/`. The added
  // line ends in a plain LF even in a CR LF file.
  const ignoreCase cases[] = {
      {"missing", std::nullopt, "would copy", "/pages/public/\n"},
      {"empty", "", "would overwrite", "/pages/public/\n"},
      {"present", "node_modules/\n/pages/public/\n", "no change", std::nullopt},
      {"present without a final LF", "/pages/public/", "no change", std::nullopt},
      {"present in a CR LF file", "a\r\n/pages/public/\r\nb\r\n", "no change", std::nullopt},
      {"present with trailing blanks", "/pages/public/  \n", "would overwrite", "/pages/public/  \n/pages/public/\n"},
      {"present without the leading slash", "pages/public/\n", "would overwrite", "pages/public/\n/pages/public/\n"},
      {"no final LF", "a", "would overwrite", "a\n/pages/public/\n"},
      {"CR LF file", "a\r\n", "would overwrite", "a\r\n/pages/public/\n"},
  };
  // The cases share one directory, so each pass first removes the file of the pass before. On the
  // first pass there is none, which is why the result is dropped.
  for (const ignoreCase& c : cases) {
    (void)files::removeEntry(root_, ".gitignore");
    if (c.before) dir_.WriteFile(".gitignore", *c.before);
    Result<std::optional<stage::SwatchResult>> preview = run(stage::ApplyMode::ModePreview);
    ASSERT_TRUE(preview.ok()) << c.name << ": " << preview.error().Message();
    EXPECT_EQ(**preview, (stage::SwatchResult{".gitignore", stage::swatchCategoryNamed(c.category), {}})) << c.name;
    EXPECT_EQ(dir_.Exists(".gitignore"), c.before.has_value()) << c.name << ": a preview writes nothing";

    Result<std::optional<stage::SwatchResult>> applied = run(stage::ApplyMode::ModeApply);
    ASSERT_TRUE(applied.ok()) << c.name << ": " << applied.error().Message();
    // An apply returns the same category as the preview, "would copy" even after the file was
    // written, so only the disk tells the modes apart.
    EXPECT_EQ((*applied)->Category, c.category) << c.name;
    // Reading `before` is valid here because each case without an `after` has one.
    EXPECT_EQ(dir_.ReadFile(".gitignore"), c.after ? *c.after : *c.before) << c.name;
    // The line just written must be found by the same exact match, or each further run would
    // append it again.
    EXPECT_EQ((*run(stage::ApplyMode::ModeApply))->Category, "no change") << c.name << ": the second run";
  }
}

TEST_F(PagesIgnoreTest, JekyllIgnoresItsSiteAndStaticNothing) {
  prep.Generator = "jekyll";
  prep.Path = "docs/site";
  ASSERT_TRUE(run(stage::ApplyMode::ModeApply).ok());
  EXPECT_EQ(dir_.ReadFile(".gitignore"), "/docs/site/_site/\n");
  prep.Generator = "static";
  // The `*` unwraps the result, so the check is on the optional row: a static site has no build
  // output to ignore and gives no row, which is neither an error nor "no change".
  EXPECT_FALSE(*run(stage::ApplyMode::ModeApply));
  prep.Generator = "eleventy";
  EXPECT_EQ(run(stage::ApplyMode::ModeApply).error().Message(), "unknown Pages generator \"eleventy\"");
}

TEST_F(PagesIgnoreTest, NeverSkipsWithoutReading) {
  // The same directory makes the run fail in `ADirectoryAtTheIgnoreFileIsNamed`, so a success here
  // shows that `never` is applied before the path is looked at.
  cfg = ConfigFrom(
      "pages:\n  enabled: true\n  generator: hugo\nswatches:\n  - path: .gitignore\n    alteration: never\n");
  Mkdir(".gitignore");  // would be an error if it were looked at
  Result<std::optional<stage::SwatchResult>> out = run(stage::ApplyMode::ModeApply);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  EXPECT_EQ(**out, (stage::SwatchResult{".gitignore", stage::SwatchCategory::Skipped, stage::NamedReason::ModeNever}));
}

TEST_F(PagesIgnoreTest, ALinkedIgnoreFileIsRefusedAndKept) {
  // The target lies in a second directory. An append through the link would show up there, and a
  // replacement would turn the link into a regular file; the last two checks rule out both.
  outside_.WriteFile("rules", "secret.txt\n");
  Symlink(outside_.Join("rules"), ".gitignore");
  for (stage::ApplyMode mode : {stage::ApplyMode::ModePreview, stage::ApplyMode::ModeApply}) {
    Result<std::optional<stage::SwatchResult>> out = run(mode);
    EXPECT_EQ(out.error().Message(),
              "checking Pages ignore file: \".gitignore\" is a symlink; replace it with a regular file so that the "
              "build-output line can be added");
  }
  EXPECT_TRUE(IsLink(".gitignore"));
  EXPECT_EQ(outside_.ReadFile("rules"), "secret.txt\n");
}

TEST_F(PagesIgnoreTest, ADirectoryAtTheIgnoreFileIsNamed) {
  Mkdir(".gitignore");
  EXPECT_EQ(run(stage::ApplyMode::ModePreview).error().Message(),
            "checking Pages ignore file: swatch destination \".gitignore\" is a directory");
}

class PagesStaticTest : public PagesDirTest {
 protected:
  void SetUp() override {
    PagesDirTest::SetUp();
    // Licence links are built on this address, which comes from the preparation and not from the
    // configuration.
    prep.RepoURL = kURL;
  }
  FileRows run(stage::ApplyMode mode) { return processPagesFiles(cfg, dir_.path(), mode, &prep); }
  pagesPreparation prep;
  // The licence gives the licence region its content. No links are declared, so the pages below
  // need no links region.
  config::Config cfg = ConfigFrom("license: MIT\npages:\n  enabled: true\n");
};

TEST_F(PagesStaticTest, APageWithoutRegionsGivesNoRow) {
  dir_.WriteFile("pages/index.html", "<p>mine</p>\n");
  FileRows out = run(stage::ApplyMode::ModeApply);
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_THAT(out.value, IsEmpty());
}

TEST_F(PagesStaticTest, AHalfRegionIsRefusedEvenWhereNoRowWouldBeMade) {
  // Only the end marker is present. Taking that for "no region" would return no row and hide the
  // broken page.
  dir_.WriteFile("pages/index.html", "<p>mine</p>\n<!-- vestak:footer-navigation:end -->\n");
  FileRows out = run(stage::ApplyMode::ModePreview);
  EXPECT_EQ(out.err.Message(),
            "pages navigation requires exactly one <!-- vestak:footer-navigation:start --> and "
            "<!-- vestak:footer-navigation:end --> in index.html");
}

TEST_F(PagesStaticTest, OnlyTheRegionsChangeAndASecondRunChangesNothing) {
  // The doctype, the entity and the tags outside the markers have to come back byte for byte,
  // which a page that was parsed and written out again might not manage.
  const std::string head = "<!doctype html>\n<p>Intro &amp; text</p>\n<ul>\n";
  const std::string tail = "</ul>\n<p>Outro</p>\n";
  const std::string page = head + "  <!-- vestak:license:start -->\n  <!-- vestak:license:end -->\n" + tail;
  dir_.WriteFile("pages/index.html", page);

  FileRows preview = run(stage::ApplyMode::ModePreview);
  ASSERT_FALSE(preview.err) << preview.err.Message();
  EXPECT_THAT(preview.value,
              ElementsAre(stage::SwatchResult{"pages/index.html", stage::SwatchCategory::WouldOverwrite, {}}));
  EXPECT_EQ(dir_.ReadFile("pages/index.html"), page);

  FileRows applied = run(stage::ApplyMode::ModeApply);
  ASSERT_FALSE(applied.err) << applied.err.Message();
  // The inserted item takes the two-space indent of its markers, and the licence name goes into
  // the `tab` parameter of the link.
  EXPECT_EQ(dir_.ReadFile("pages/index.html"),
            head +
                "  <!-- vestak:license:start -->\n"
                "  <li><a href=\"https://github.com/octo/hello?tab=MIT-1-ov-file\">License</a></li>\n"
                "  <!-- vestak:license:end -->\n" +
                tail);
  // The region exists, so an unchanged page still gives a row, unlike a page without regions.
  EXPECT_THAT(run(stage::ApplyMode::ModeApply).value,
              ElementsAre(stage::SwatchResult{"pages/index.html", stage::SwatchCategory::NoChange, {}}));
}

TEST_F(PagesStaticTest, AnOversizedRefreshIsRefused) {
  // The page on disk is 42 bytes below the limit: 100 bytes spared, less 58 for the marker lines.
  // The licence line of some 80 bytes takes it over, so the size has to be checked on the rendered
  // page.
  const std::string filler(kPagesInputLimit - 100, 'x');
  dir_.WriteFile("pages/index.html", "<!-- vestak:license:start -->\n<!-- vestak:license:end -->\n" + filler);
  FileRows out = run(stage::ApplyMode::ModeApply);
  EXPECT_EQ(out.err.Message(), "static pages output exceeds 1 MiB");
  // The two marker lines are 30 and 28 bytes with their LF. An unchanged size shows that the
  // refused page was not written.
  EXPECT_EQ(dir_.ReadFile("pages/index.html").size(), filler.size() + 58);
}

TEST_F(PagesStaticTest, TheStarterIsMadeWhenThePreparationAsksForIt) {
  prep.Starter = true;
  prep.Navigation = true;
  FileRows out = run(stage::ApplyMode::ModePreview);
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_EQ(out.value.size(), 4u);
  EXPECT_THAT(processPagesFiles(cfg, dir_.path(), stage::ApplyMode::ModeApply, nullptr).value, IsEmpty());
}

}  // namespace
}  // namespace vestak::pages
