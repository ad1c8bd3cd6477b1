/*
 * Checks the health report from the placeholder scan up to the printed text. The CheckHealth tests
 * work on real files in a project directory, with a second directory outside it as the target of
 * links, so file types, sizes and permissions come from the file system. The drift and formatting
 * tests use values built in memory. Expected rows are compared whole, including the detail text.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/measure/health.hpp"
#include "internal/measure/health_testing.hpp"
#include "internal/platform/word_table_testing.hpp"

namespace vestak::measure {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The cases cover both bracket kinds, letter case, and white space inside the brackets, including
// a line break. Link text is exempt only when a matched parenthesis follows at once: a blank, a
// missing ")" or an escaped "(" each make [project] a placeholder again. Ordinary bracketed text
// such as [2024] or {name} passes, and a closer that comes before its opener is ignored.
TEST(HasUnresolvedPlaceholders, FindsTemplateWordsButNotLinks) {
  struct {
    const char* text;
    bool found;
  } cases[] = {
      {"Copyright (c) [yyyy] someone", true},
      {"Copyright [Year] someone", true},
      {"The { Project } authors", true},
      {"Copyright [name of\n   copyright owner]", true},
      {"[fullname] <[email]>", true},
      {"See [the project](https://example.org/project).", false},
      {"See [project](https://example.org) and more", false},
      {"See [project] (https://example.org)", true},  // not a link: a blank between
      {"[project](unclosed", true},
      {"[project]\\(escaped)", true},
      {"Copyright [2024] Ada Lovelace", false},
      {"Use {name} here", false},
      {"[[year]", true},
      {"] year [", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasUnresolvedPlaceholders(c.text), c.found) << c.text;
}

using CheckHealthTest = files::RootedDirTest;

HealthResult row(const std::string& path, HealthStatus status, const std::string& detail = "") {
  return HealthResult{path, status, detail};
}

// Eleven rows are missing files and the twelfth is the README.md warning, which sorts last because
// no present rows follow. Adding a health file to the catalogue changes the count.
TEST_F(CheckHealthTest, AnEmptyProjectMissesEveryFile) {
  std::vector<HealthResult> rows = CheckHealth(dir_.path());
  ASSERT_EQ(rows.size(), 12u);
  for (size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i].Status, "missing") << rows[i].Path;
  EXPECT_EQ(rows.front().Path, ".github/FUNDING.yml");
  EXPECT_EQ(rows.back(), row("README.md", HealthStatus::Warning, "(not managed by vestak)"));
  // A directory that cannot be opened gives the same rows as an empty one, not an error.
  EXPECT_EQ(CheckHealth(dir_.Join("no-such-dir")), rows);
}

TEST_F(CheckHealthTest, PresentFilesLinksAndTheLicence) {
  dir_.WriteFile("README.md", "# hi\n");
  dir_.WriteFile("SECURITY.md", "x");
  outside_.WriteFile("coc.md", "x");
  // The link's target exists and is a regular file, yet the row must say missing because links are
  // not followed.
  Symlink(outside_.Join("coc.md"), "CODE_OF_CONDUCT.md");
  // A directory under an expected name counts as missing too.
  Mkdir("SUPPORT.md");
  dir_.WriteFile("LICENSE", "Copyright (c) [year] [fullname]\n");
  std::vector<HealthResult> rows = CheckHealth(dir_.path());
  EXPECT_THAT(rows, Contains(row("SECURITY.md", HealthStatus::Present)));
  EXPECT_THAT(rows, Contains(row("CODE_OF_CONDUCT.md", HealthStatus::Missing)));
  EXPECT_THAT(rows, Contains(row("SUPPORT.md", HealthStatus::Missing)));
  EXPECT_THAT(rows, Contains(row("LICENSE", HealthStatus::Warning, "(contains unresolved placeholders)")));
  // README.md exists here, so it must have no row of any status.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const HealthResult& r) { return r.Path == "README.md"; }), 0);
  // Missing rows first, then warnings, then present ones.
  EXPECT_EQ(rows.back(), row("SECURITY.md", HealthStatus::Present));
}

TEST_F(CheckHealthTest, TheLicenceIsInspectedUpToOneMebibyte) {
  // Runs the whole check again on each call, so every expectation below sees the file as it was
  // just changed. A default row, with an empty path, comes back if LICENSE has no row, and that
  // fails the comparison.
  auto licence = [&] {
    for (const HealthResult& r : CheckHealth(dir_.path())) {
      if (r.Path == "LICENSE") return r;
    }
    return HealthResult{};
  };
  // This pair of sizes pins the limit: exactly 1 MiB is still read, and one byte more is not.
  dir_.WriteFile("LICENSE", std::string(1048576, 'a'));
  EXPECT_EQ(licence(), row("LICENSE", HealthStatus::Present));
  dir_.WriteFile("LICENSE", std::string(1048577, 'a'));
  EXPECT_EQ(licence(), row("LICENSE", HealthStatus::Warning, "(not inspected: exceeds 1 MiB)"));
  dir_.WriteFile("LICENSE", "MIT\n");
  ASSERT_EQ(::chmod(dir_.Join("LICENSE").c_str(), 0), 0);
  // Root can read a file whatever its mode bits say, so the expectation holds for other users
  // only.
  if (::geteuid() != 0) {
    EXPECT_EQ(licence(), row("LICENSE", HealthStatus::Warning, "(not inspected: read failed)"));
  }
  // The regular file has to go first so that the link can take its name.
  ASSERT_EQ(::unlink(dir_.Join("LICENSE").c_str()), 0);
  outside_.WriteFile("licence", "MIT\n");
  Symlink(outside_.Join("licence"), "LICENSE");
  EXPECT_EQ(licence(), row("LICENSE", HealthStatus::Missing));
}

config::Config withSwatches(std::vector<config::SwatchEntry> entries) {
  config::Config cfg;
  cfg.Swatches = std::move(entries);
  return cfg;
}

TEST(CheckConfigDiff, ComparesTheEntriesWithTheCatalogue) {
  const std::vector<swatch::Swatch> registry = {
      {"SECURITY.md", swatch::AlterationMode::FirstFit, swatch::Category::Health},
      {"CONTRIBUTING.md", swatch::AlterationMode::FirstFit, swatch::Category::Health},
      {"ruff.toml", swatch::AlterationMode::FirstFit, swatch::Category::Development},
      {".github/dependabot.yml", swatch::AlterationMode::Always, swatch::Category::Health},
  };
  // SECURITY.md is listed twice, and only the entry that departs from the default yields a row.
  // CONTRIBUTING.md is in the registry but not here, unknown.txt the other way round. The expected
  // rows follow the group order, not the alphabet, so unknown.txt precedes SECURITY.md.
  config::Config cfg = withSwatches({
      {".github/dependabot.yml", "always"},
      {"SECURITY.md", "first-fit"},
      {"SECURITY.md", "always"},    // one row for the pair
      {"ruff.toml", "never"},       // Python is off: no row
      {"unknown.txt", "always"},
  });
  EXPECT_THAT(
      CheckConfigDiff(cfg, registry),
      ElementsAre(DiffResult{"CONTRIBUTING.md", DiffCategory::NotConfigured, ""},
                  DiffResult{"unknown.txt", DiffCategory::ConfigOnly, ""},
                  DiffResult{"SECURITY.md", DiffCategory::ModeDiffers, "(config: always, default: first-fit)"}));
  // Index 2 is the "always" entry for SECURITY.md; with just "first-fit" left, its row disappears.
  cfg.Swatches.erase(cfg.Swatches.begin() + 2);
  EXPECT_THAT(CheckConfigDiff(cfg, registry),
              ElementsAre(DiffResult{"CONTRIBUTING.md", DiffCategory::NotConfigured, ""},
                          DiffResult{"unknown.txt", DiffCategory::ConfigOnly, ""}));
}

// The raw escape byte in the detail must come out as the visible text \x1b, so a file's row cannot
// colour the terminal. The hint is set off by an empty line and appears because the last argument
// is false.
TEST(FormatOutput, WritesLabelledRowsAndTheHint) {
  std::string out =
      FormatOutput({row("SECURITY.md", HealthStatus::Missing), row("LICENSE", HealthStatus::Warning, "(x\x1b[31m)")},
                   {DiffResult{"a.md", DiffCategory::ModeDiffers, "(config: always, default: first-fit)"}}, false);
  EXPECT_EQ(out,
            "missing:        SECURITY.md\n"
            "warning:        LICENSE (x\\x1b[31m)\n"
            "mode-differs:   a.md (config: always, default: first-fit)\n"
            "\n"
            "No .vestak.yml found. Run `vestak fit <path>` to initialise, or create `.vestak.yml` manually to enable "
            "configuration alignment checks.\n");
  // The longest label still leaves one blank before the path, and no hint follows when the
  // configuration exists.
  EXPECT_EQ(FormatOutput({}, {DiffResult{"a-very-long-path", DiffCategory::NotConfigured, ""}}, true),
            "not-configured: a-very-long-path\n");
}

// These words become the labels in the printed report, so changing one changes the output.
TEST(MeasureWords, HealthStatusesAndDriftCategoriesHaveTheirExactWords) {
  ExpectExactDistinctWords(
      kHealthStatusWords,
      {{HealthStatus::Present, "present"}, {HealthStatus::Missing, "missing"}, {HealthStatus::Warning, "warning"}});
  platform::ExpectExactDistinctWords(kDiffCategoryWords, {{DiffCategory::NotConfigured, "not-configured"},
                                                {DiffCategory::ConfigOnly, "config-only"},
                                                {DiffCategory::ModeDiffers, "mode-differs"}});
}

}  // namespace
}  // namespace vestak::measure
