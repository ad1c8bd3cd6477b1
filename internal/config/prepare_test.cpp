/*
 * Runs small YAML texts through parsing and PrepareForRun, then looks at the returned flag, the
 * configuration changed in place and the collected warnings. Parse and Prepare are the shared
 * steps; each test supplies the swatch entries that steer the run into a merge, past it, or into
 * an error.
 */
#include "internal/config/prepare.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/config/load.hpp"

namespace vestak::config {
namespace {

// Uses EXPECT because the fatal ASSERT macros need a function returning void; after a failed parse
// the test goes on with an empty configuration.
Config Parse(const std::string& yaml) {
  auto got = parseAndValidate(yaml, "config");
  EXPECT_TRUE(got.ok()) << got.error().Message() << "\n" << yaml;
  return got.ok() ? *got : Config{};
}

struct Run {
  Result<bool> result;
  std::vector<std::string> warnings;
};

// Each warning is copied into a string, since the view passed to the sink need not outlive the
// call.
Run Prepare(Config& cfg, bool recut) {
  std::vector<std::string> warnings;
  auto r = PrepareForRun(cfg, recut, [&](std::string_view l) { warnings.emplace_back(l); });
  return {std::move(r), std::move(warnings)};
}

TEST(PrepareForRun, MergesWhenTheConfigEntryIsAlways) {
  Config cfg = Parse("license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: always\n");
  auto run = Prepare(cfg, false);
  ASSERT_TRUE(run.result.ok()) << run.result.error().Message();
  EXPECT_TRUE(*run.result);
  EXPECT_TRUE(cfg.Ruleset);
  // The YAML declares no labels, so all 12 come from the defaults; a change to the default label
  // list must be matched here.
  EXPECT_EQ(cfg.Labels.size(), 12u);
  EXPECT_GT(cfg.Swatches.size(), 1u);
}

TEST(PrepareForRun, FirstFitMergesOnlyOnARecut) {
  const std::string yaml = "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: first-fit\n";
  Config plain = Parse(yaml);
  auto run = Prepare(plain, false);
  ASSERT_TRUE(run.result.ok()) << run.result.error().Message();
  EXPECT_FALSE(*run.result);
  EXPECT_FALSE(plain.Ruleset);

  // Parsed afresh because Prepare changes its argument.
  Config recut = Parse(yaml);
  auto again = Prepare(recut, true);
  ASSERT_TRUE(again.result.ok()) << again.result.error().Message();
  EXPECT_TRUE(*again.result);
  EXPECT_TRUE(recut.Ruleset);
}

TEST(PrepareForRun, RepairsAndWarnsInOrder) {
  Config cfg = Parse(
      "repository:\n  automated_security_fixes_enabled: true\n  secret_scanning_push_protection: enabled\n"
      "swatches:\n  - path: .github/workflows/vestak.yml\n    alteration: triggered\n");
  auto run = Prepare(cfg, false);
  ASSERT_TRUE(run.result.ok()) << run.result.error().Message();
  EXPECT_TRUE(*run.result);
  // The only entry was the retired workflow. With no .vestak.yml entry left there is no merge, so
  // the reported change comes from the repairs alone.
  EXPECT_TRUE(cfg.Swatches.empty());
  // Fatal on purpose, as the next lines index both warnings. Removing the retired entry adds none.
  ASSERT_EQ(run.warnings.size(), 2u);
  EXPECT_NE(run.warnings[0].find("vulnerability_alerts_enabled"), std::string::npos);
  EXPECT_NE(run.warnings[1].find("secret_scanning_push_protection"), std::string::npos);
}

// Parse accepts this path, so the refusal has to come from PrepareForRun.
TEST(PrepareForRun, RefusesAPathOutsideTheRegistry) {
  Config cfg = Parse("swatches:\n  - path: NOTES.md\n    alteration: always\n");
  auto run = Prepare(cfg, false);
  ASSERT_FALSE(run.result.ok());
  EXPECT_NE(run.result.error().Message().find("NOTES.md"), std::string::npos) << run.result.error().Message();
}

}  // namespace
}  // namespace vestak::config
