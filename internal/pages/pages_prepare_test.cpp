/*
 * Runs preparePagesSource over a scratch project directory and checks either the returned record
 * or the error text. Each test builds a config, lays files or links in the directory and calls
 * `prepare`. Steps within a test share that directory, so what one step leaves behind is the
 * starting point of the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_steps.hpp"
#include "internal/pages/pages_prepare.hpp"
#include "internal/pages/pages_test_support.hpp"
#include "internal/swatch/registry_testing.hpp"

namespace vestak::pages {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class PagesPrepareTest : public PagesDirTest {
 protected:
  // Asks for ModeApply, the mode that would write, so a test that finds no files shows that
  // preparation stays a dry run.
  Result<std::shared_ptr<pagesPreparation>> prepare(const config::Config& cfg) {
    return preparePagesSource(cfg, dir_.path(), stage::ApplyMode::ModeApply);
  }
  // Arguments left out stay unset in the settings, so the record's own defaults apply, such as
  // "pages" for the path.
  config::Config pages(std::optional<std::string> generator = std::nullopt,
                       std::optional<std::string> path = std::nullopt) {
    config::Config cfg;
    cfg.Pages.emplace();
    cfg.Pages->Enabled = true;
    cfg.Pages->Generator = std::move(generator);
    cfg.Pages->Path = std::move(path);
    return cfg;
  }
};

TEST_F(PagesPrepareTest, NoRecordUnlessPagesIsEnabled) {
  // A plain file at the default source path would be refused if it were looked at, so a null
  // record shows that the enabled check comes first.
  dir_.WriteFile("pages", "an unusable source");
  config::Config none;
  EXPECT_FALSE(*prepare(none));
  config::Config off = pages();
  off.Pages->Enabled = false;
  EXPECT_FALSE(*prepare(off));
  // An unset flag counts as off, just like false.
  off.Pages->Enabled.reset();
  EXPECT_FALSE(*prepare(off));
}

TEST_F(PagesPrepareTest, GeneratorAndPathAreRefusedBeforeTheProjectIsOpened) {
  // The project directory does not exist, so getting the path message instead of an opening error
  // proves the order. Quoting doubles the backslash, hence the special case for "a\b".
  for (const char* path : {"../site", "/site", "site/", "a\\b", "a/./b"}) {
    EXPECT_EQ(
        preparePagesSource(pages(std::nullopt, path), "/nonexistent", stage::ApplyMode::ModePreview).error().Message(),
        std::string("unsafe pages path \"") + (std::string(path) == "a\\b" ? "a\\\\b" : path) + "\"");
  }
  EXPECT_EQ(prepare(pages("eleventy")).error().Message(), "unsupported pages generator \"eleventy\"");
}

TEST_F(PagesPrepareTest, AMissingOrEmptyStaticSourceGetsTheStarter) {
  Result<std::shared_ptr<pagesPreparation>> prep = prepare(pages());
  ASSERT_TRUE(prep.ok()) << prep.error().Message();
  EXPECT_EQ((*prep)->Path, "pages");
  EXPECT_TRUE((*prep)->Starter);
  EXPECT_TRUE((*prep)->Navigation);
  EXPECT_FALSE(dir_.Exists("pages")) << "the dry run writes nothing";

  prep = prepare(pages(std::nullopt, "docs/site"));
  ASSERT_TRUE(prep.ok()) << prep.error().Message();
  EXPECT_TRUE((*prep)->Starter);

  // One unrelated file makes the source neither empty nor an interrupted starter, so the static
  // check goes on to read the absent index.html.
  dir_.WriteFile("pages/.gitkeep", "");
  EXPECT_THAT(prepare(pages()).error().Message(),
              StartsWith("checking static pages source: reading \"pages/index.html\": "));
}

TEST_F(PagesPrepareTest, AnExistingPageSetsNavigationByItsMarkers) {
  dir_.WriteFile("pages/index.html", "<p>plain</p>\n");
  Result<std::shared_ptr<pagesPreparation>> prep = prepare(pages());
  ASSERT_TRUE(prep.ok()) << prep.error().Message();
  EXPECT_FALSE((*prep)->Starter);
  EXPECT_FALSE((*prep)->Navigation);
  // A licence region alone is enough to set Navigation; no navigation marker is needed.
  dir_.WriteFile("pages/index.html", "<ul>\n<!-- vestak:license:start -->\n<!-- vestak:license:end -->\n</ul>\n");
  prep = prepare(pages());
  ASSERT_TRUE(prep.ok()) << prep.error().Message();
  EXPECT_TRUE((*prep)->Navigation);
  // hasPagesRepositoryLinks looks for start markers only, so this page passes the generator check
  // and is refused later, when the region is read.
  dir_.WriteFile("pages/index.html", "<!-- vestak:license:end -->\n");
  EXPECT_THAT(prepare(pages()).error().Message(), StartsWith("pages license requires exactly one"))
      << "the region dry run stops the run before any request";
}

TEST_F(PagesPrepareTest, TheSourceAndItsParentsMustBeRealDirectories) {
  // The parent check runs before the generator matters, so all three must give the same message.
  for (const char* generator : {"static", "hugo", "jekyll"}) {
    dir_.WriteFile("pages", "a file");
    EXPECT_EQ(prepare(pages(generator)).error().Message(), "pages source parent \"pages\" is not a directory")
        << generator;
    // An Error that tests false means success. The file has to go before a link can take its name.
    ASSERT_FALSE(files::removeEntry(root_, "pages"));
    Symlink(outside_.path(), "pages");
    EXPECT_EQ(prepare(pages(generator)).error().Message(), "pages source parent \"pages\" is a symlink") << generator;
    ASSERT_FALSE(files::removeEntry(root_, "pages"));
  }
  // Nothing exists at "site": the parent check lets that pass and the later Lstat reports it.
  EXPECT_THAT(prepare(pages("hugo", "site")).error().Message(), StartsWith("pages source directory \"site\": "));
  // The added prefix must not hide the kind of the error, so that callers can still tell a missing
  // directory from other failures.
  EXPECT_TRUE(platform::IsNotExist(prepare(pages("hugo", "site")).error()));

  dir_.WriteFile("site/hugo.toml", "title = \"x\"\n");
  dir_.WriteFile("site/content/a.md", "a");
  // The link sits one level down and sorts after a regular file, so the walk must both descend and
  // continue to find it.
  Symlink(outside_.path(), "site/content/b-theme");
  EXPECT_EQ(prepare(pages("hugo", "site")).error().Message(),
            "checking pages source: pages source \"site/content/b-theme\" is a symlink");
  // The same tree passes once the link is gone, which shows that the link was the only cause.
  ASSERT_FALSE(files::removeEntry(root_, "site/content/b-theme"));
  EXPECT_TRUE(prepare(pages("hugo", "site")).ok());
}

TEST_F(PagesPrepareTest, TheLastWorkflowEntryGovernsTheWorkflow) {
  config::Config cfg = pages();
  EXPECT_EQ((*prepare(cfg))->Entry,
            (PagesSwatchEntry{".github/workflows/vestak-pages.yml", swatch::AlterationMode::Always}));
  // Two entries name the workflow with another file between them; the last of the two must win.
  cfg.Swatches = {{".github/workflows/vestak-pages.yml", "never"},
                  {"README.md", "always"},
                  {".github/workflows/vestak-pages.yml", "first-fit"}};
  EXPECT_EQ((*prepare(cfg))->Entry.Alteration, "first-fit");
  // With the last entry dropped, "never" governs: the README entry that follows it has another
  // path and is skipped.
  cfg.Swatches.pop_back();
  EXPECT_EQ((*prepare(cfg))->Entry.Alteration, "never");
}

}  // namespace
}  // namespace vestak::pages
