/*
 * Runs the Hugo source checks against small sites written to a test directory and compares the
 * resulting error texts. The site lies in "site" below the project root, so configuration, themes
 * and module files go there while .gitmodules goes in the root. Most tests call check(), which
 * runs the complete validation, so the helpers for modules and submodules are reached through it.
 * Table tests reuse one directory for their cases and therefore replace or remove the previous
 * case's file first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_steps.hpp"
#include "internal/pages/hugo_source.hpp"
#include "internal/pages/pages_test_support.hpp"
#include "test/support/gitrepo.hpp"

namespace vestak::pages {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Only the first line can satisfy the checksum test for v1.2.3; in the second, "/go.mod" stands
// between the version and "h1:".
const std::string kSum = "example.org/theme v1.2.3 h1:abc=\nexample.org/theme v1.2.3/go.mod h1:def=\n";

class HugoSourceTest : public PagesDirTest {
 protected:
  // An Error without a failure converts to false, so EXPECT_FALSE(check()) means that the site
  // passed.
  Error check() { return validateHugoSource(root_, dir_.path(), "site"); }
};

TEST_F(HugoSourceTest, AConfigurationIsLookedForInItsPlaces) {
  // The walk of the config directory would find this file, but the search demands one in a fixed
  // place first.
  dir_.WriteFile("site/config/production/hugo.toml", "title = \"x\"\n");
  EXPECT_EQ(check().Message(), "a recognised hugo or config file is required");

  dir_.WriteFile("site/config/_default/config.yaml", "title: x\n");
  dir_.WriteFile("site/hugo.json", "{\"title\": \"x\"}");
  Result<std::vector<std::string>> files = hugoConfigFiles(root_, "site");
  ASSERT_TRUE(files.ok()) << files.error().Message();
  // The fixed places come first, with the base name "hugo" ahead of the others. The walk then
  // lists config/_default again, which explains the repeated entry, and reaches production last
  // because "_" sorts before "p".
  EXPECT_THAT(*files, ElementsAre("site/hugo.json", "site/config/_default/config.yaml",
                                  "site/config/_default/config.yaml", "site/config/production/hugo.toml"));
  EXPECT_FALSE(check()) << check().Message();
}

TEST_F(HugoSourceTest, ThemesMustBePresentPinnedOrSubmodules) {
  struct themeCase {
    const char* name;
    std::string config;  // site/hugo.toml or site/hugo.yaml
    std::string file;
    std::string error;
  };
  // `error` holds the start of the expected message, and an empty one means the site passes. For
  // "gone" and "empty" the expected text ends at the failed read of .gitmodules, because the
  // submodule check is the last resort and this directory has no such file.
  const themeCase cases[] = {
      {"present", "theme = \"local\"\n", "hugo.toml", ""},
      {"a list, both present", "theme = [\"local\", \"other\"]\n", "hugo.toml", ""},
      {"a list with one missing", "theme = [\"local\", \"gone\"]\n", "hugo.toml",
       "hugo theme \"gone\" must contain local files or a pinned submodule: reading \".gitmodules\": "},
      {"the first theme line anywhere wins", "[params]\ntheme = \"local\"\n", "hugo.toml", ""},
      {"a number", "theme = 5\n", "hugo.toml", "hugo theme must be a name or list of names"},
      {"a list with a number", "theme = [\"local\", 5]\n", "hugo.toml", "hugo theme names must be strings"},
      {"climbing out", "theme: ../outside\n", "hugo.yaml", "unsafe hugo theme \"../outside\""},
      {"not clean", "theme: a//b\n", "hugo.yaml", "unsafe hugo theme \"a//b\""},
      {"a mapping", "theme: {a: 1}\n", "hugo.yaml", "hugo theme must be a name or list of names"},
      {"yaml present", "theme: local\n", "hugo.yaml", ""},
      {"an empty theme directory", "theme: empty\n", "hugo.yaml",
       "hugo theme \"empty\" must contain local files or a pinned submodule: reading \".gitmodules\": "},
  };
  // One file of whatever kind makes a theme directory count as present; the two themes hold
  // different files to show that.
  dir_.WriteFile("site/themes/local/layouts/index.html", "<p>x</p>");
  dir_.WriteFile("site/themes/other/theme.toml", "name = \"other\"");
  Mkdir("site/themes/empty");
  for (const themeCase& c : cases) {
    (void)files::removeEntry(root_, "site/hugo.toml");
    (void)files::removeEntry(root_, "site/hugo.yaml");
    // Both possible configurations were removed just before; otherwise the other format's file
    // from an earlier case would be read as well. The removal results are dropped because at least
    // one file is absent each time.
    dir_.WriteFile("site/" + c.file, c.config);
    Error err = check();
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
    } else {
      // Only the start is compared, as the rest of a read error depends on the system.
      EXPECT_THAT(err.Message(), ::testing::StartsWith(c.error)) << c.name;
    }
  }
}

TEST_F(HugoSourceTest, AnEmptyThemeDirectoryPassesAsAPinnedSubmodule) {
  // The last step asks Git for the index, so this test needs a real repository. It then meets the
  // conditions one at a time, and the error moves on with each.
  ASSERT_TRUE(testsupport::InitGitRepo(dir_.path()));
  dir_.WriteFile("site/hugo.toml", "theme = 'ananke'\n");
  Mkdir("site/themes");
  Mkdir("site/themes/ananke");
  EXPECT_THAT(check().Message(), HasSubstr("reading \".gitmodules\""));

  // Declares a different path, so the file can be read but the theme is still not found in it.
  dir_.WriteFile(".gitmodules", "[submodule \"ananke\"]\n\tpath = site/themes/other\n");
  EXPECT_THAT(check().Message(), HasSubstr(": theme is not declared in .gitmodules"));

  // The quoted path matches once its quotes are stripped, and the url line is passed over. What
  // fails now is the index, which has no entry for the theme.
  dir_.WriteFile(".gitmodules",
                 "[submodule \"ananke\"]\n\tpath = \"site/themes/ananke\"\n\turl = https://example.org/a\n");
  EXPECT_EQ(check().Message(),
            "hugo theme \"ananke\" must contain local files or a pinned submodule: theme "
            "submodule has no pinned gitlink");

  // A gitlink in the index, as `git submodule add` leaves it.
  testsupport::RunOutput added = testsupport::RunGit(
      dir_.path(),
      {"update-index", "--add", "--cacheinfo", "160000,0123456789abcdef0123456789abcdef01234567,site/themes/ananke"});
  ASSERT_EQ(added.status, 0) << added.err;
  // The theme directory is still empty and the commit was never fetched: the entry in the index is
  // enough.
  EXPECT_FALSE(check()) << check().Message();
}

TEST_F(HugoSourceTest, ModulesMustBePinnedWithChecksums) {
  struct moduleCase {
    const char* name;
    std::string goMod;
    std::string error;
  };
  // The messages are complete here, with no system text at the end, so they are compared in full.
  // In the CR LF case the carriage returns disappear when lines are split into fields.
  const moduleCase cases[] = {
      {"one pinned requirement", "module site\n\nrequire example.org/theme v1.2.3\n", ""},
      {"a block, marked indirect, CR LF", "module site\r\nrequire (\r\n\texample.org/theme v1.2.3 // indirect\r\n)\r\n",
       ""},
      {"a pseudo-version", "module site\nrequire example.org/theme v0.0.0-20240101120000-abcdef123456\n", ""},
      {"a version without its checksum", "module site\nrequire example.org/theme v1.2.4\n",
       "hugo modules require pinned versions and matching go.sum entries"},
      {"two numbers", "module site\nrequire example.org/theme v1.2\n",
       "hugo modules require pinned versions and matching go.sum entries"},
      {"a replacement", "module site\nrequire example.org/theme v1.2.3\nreplace example.org/theme => ../theme\n",
       "hugo module replacements are not supported, use pinned requirements"},
      {"an empty require", "module site\nrequire\n", "hugo go.mod has an empty require declaration"},
      {"no requirement", "module site\n", "hugo modules require at least one pinned dependency"},
  };
  // The theme carries the module's path and has no directory, so it passes only because go.mod
  // pins it. The configuration stays the same for the whole table.
  dir_.WriteFile("site/hugo.toml",
                 "theme = \"example.org/theme\"\n[module]\n[[module.imports]]\npath = \"example.org/theme\"\n");
  // Holds checksums for v1.2.3 and the pseudo-version but not for v1.2.4, which makes that case
  // fail although its version is well formed.
  dir_.WriteFile("site/go.sum", kSum + "example.org/theme v0.0.0-20240101120000-abcdef123456 h1:zz=\n");
  for (const moduleCase& c : cases) {
    dir_.WriteFile("site/go.mod", c.goMod);
    Error err = check();
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
    } else {
      EXPECT_EQ(err.Message(), c.error) << c.name;
    }
  }
}

TEST_F(HugoSourceTest, APseudoVersionWithItsChecksumIsPinned) {
  // Here the module use is found through the YAML mapping rather than by the text search applied
  // to TOML files.
  dir_.WriteFile("site/hugo.yaml", "module:\n  imports:\n    - path: example.org/theme\ntheme: example.org/theme\n");
  dir_.WriteFile("site/go.mod", "module site\nrequire example.org/theme v0.0.0-20240101120000-abcdef123456\n");
  dir_.WriteFile("site/go.sum", "example.org/theme v0.0.0-20240101120000-abcdef123456 h1:zz=\n");
  EXPECT_FALSE(check()) << check().Message();
}

TEST_F(HugoSourceTest, AModuleMappingWithoutGoModFailsOnTheRead) {
  // The module mapping alone demands a go.mod, so its absence is an error instead of a reason to
  // skip the module check.
  dir_.WriteFile("site/hugo.yaml", "module:\n  imports:\n    - path: example.org/theme\n");
  EXPECT_THAT(check().Message(), ::testing::StartsWith("reading \"site/go.mod\": "));
}

}  // namespace
}  // namespace vestak::pages
