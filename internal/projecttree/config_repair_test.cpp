/*
 * These tests run shouldMerge, prepareAlterConfig and validateConfig on small YAML configurations.
 * A typical case parses its text, hands the config and a writer to prepareAlterConfig, then checks
 * three outcomes: the returned flag that says whether anything changed, the config itself, which
 * is edited in place, and the warnings written. The alteration of the .vestak.yml entry steers
 * whether defaults are merged in, so cases that look at a single repair set it to never. Because
 * the argument is modified, a test that compares two modes parses its YAML once for each.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/config/load.hpp"
#include "internal/platform/writer.hpp"
#include "internal/projecttree/config_repair.hpp"

namespace vestak::projecttree {
namespace {

using ::testing::HasSubstr;

// Uses EXPECT because the fatal ASSERT macros need a void function. After a failed parse the test
// is marked failed and carries on with an empty Config.
config::Config parse(const std::string& yaml) {
  Result<config::Config> cfg = config::parseAndValidate(yaml, "config");
  EXPECT_TRUE(cfg.ok()) << cfg.error().Message();
  return cfg.ok() ? *cfg : config::Config{};
}

// Covers the rule by mode: always merges in all three, first-fit only when recutting, and never
// not even then.
TEST(ShouldMerge, ByAlterationAndMode) {
  struct Case {
    std::string alteration;
    stage::ApplyMode mode;
    bool merge;
  };
  const Case cases[] = {
      {"always", stage::ApplyMode::ModePreview, true},   {"always", stage::ApplyMode::ModeApply, true},
      {"always", stage::ApplyMode::ModeRecut, true},     {"first-fit", stage::ApplyMode::ModePreview, false},
      {"first-fit", stage::ApplyMode::ModeApply, false}, {"first-fit", stage::ApplyMode::ModeRecut, true},
      {"never", stage::ApplyMode::ModeRecut, false},
  };
  for (const Case& c : cases) {
    // The lookup result is dereferenced unchecked, so an alteration added to the table has to be a
    // word that kAlterationModeWords holds.
    EXPECT_EQ(shouldMerge(*swatch::kAlterationModeWords.find(c.alteration), c.mode), c.merge) << c.alteration;
  }
}

TEST(PrepareAlterConfig, SwitchesOnVulnerabilityAlertsWithAWarning) {
  // The never entry keeps the defaults out, so the reported change can only come from the repair.
  config::Config cfg = parse(
      "license: MIT\nrepository:\n  automated_security_fixes_enabled: true\n"
      "swatches:\n  - path: .vestak.yml\n    alteration: never\n");
  platform::StringWriter warnings;
  Result<bool> changed = prepareAlterConfig(cfg, stage::ApplyMode::ModePreview, warnings);
  ASSERT_TRUE(changed.ok()) << changed.error().Message();
  EXPECT_TRUE(*changed);
  EXPECT_EQ(cfg.Repository->VulnerabilityAlertsEnabled, std::optional<bool>(true));
  // Comparing the whole output also proves that no second warning was written.
  EXPECT_EQ(warnings.str(),
            "warning: set vulnerability_alerts_enabled to true because automated_security_fixes_enabled requires "
            "vulnerability alerts\n");
}

TEST(PrepareAlterConfig, SecretScanningPrerequisiteWritesOneLinePerDependent) {
  // One setting has two dependents here. It is switched on once, overriding an explicit disabled,
  // yet each dependent gets its own line.
  config::Config cfg = parse(
      "license: MIT\nrepository:\n  secret_scanning: disabled\n  secret_scanning_push_protection: enabled\n"
      "  secret_scanning_non_provider_patterns: enabled\n");
  platform::StringWriter warnings;
  Result<bool> changed = prepareAlterConfig(cfg, stage::ApplyMode::ModeApply, warnings);
  ASSERT_TRUE(changed.ok()) << changed.error().Message();
  EXPECT_TRUE(*changed);
  EXPECT_EQ(cfg.Repository->SecretScanning, std::optional<std::string>("enabled"));
  EXPECT_EQ(warnings.str(),
            "warning: set secret_scanning to enabled because secret_scanning_push_protection requires secret "
            "scanning\n"
            "warning: set secret_scanning to enabled because secret_scanning_non_provider_patterns requires secret "
            "scanning\n");
}

TEST(PrepareAlterConfig, DropsRetiredWorkflowEntriesBeforeValidation) {
  // The retired entry has to get through parseAndValidate, since dropping it is the work of
  // prepareAlterConfig.
  config::Config cfg = parse(
      "license: MIT\nswatches:\n  - path: .github/workflows/vestak.yml\n    alteration: triggered\n"
      "  - path: SUPPORT.md\n    alteration: first-fit\n");
  platform::DiscardWriter warnings;
  Result<bool> changed = prepareAlterConfig(cfg, stage::ApplyMode::ModeApply, warnings);
  ASSERT_TRUE(changed.ok()) << changed.error().Message();
  EXPECT_TRUE(*changed);
  // Fatal on purpose: the next line indexes the first entry.
  ASSERT_EQ(cfg.Swatches.size(), 1u);
  EXPECT_EQ(cfg.Swatches[0].Path, "SUPPORT.md");
}

TEST(PrepareAlterConfig, NothingToRepairIsUnchanged) {
  config::Config cfg = parse("license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: never\n");
  // The copy is taken first because prepareAlterConfig edits its argument. Recut is the mode in
  // which even first-fit merges, so it is the strictest check that never leaves the config alone.
  config::Config before = cfg;
  platform::DiscardWriter warnings;
  Result<bool> changed = prepareAlterConfig(cfg, stage::ApplyMode::ModeRecut, warnings);
  ASSERT_TRUE(changed.ok()) << changed.error().Message();
  EXPECT_FALSE(*changed);
  EXPECT_EQ(cfg, before);
}

TEST(PrepareAlterConfig, FirstFitMergesOnlyWhenRecutting) {
  const std::string yaml = "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: first-fit\n";
  platform::DiscardWriter warnings;
  config::Config apply = parse(yaml);
  Result<bool> applied = prepareAlterConfig(apply, stage::ApplyMode::ModeApply, warnings);
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  EXPECT_FALSE(*applied);
  EXPECT_FALSE(apply.Ruleset.has_value());

  config::Config recut = parse(yaml);
  Result<bool> recutChanged = prepareAlterConfig(recut, stage::ApplyMode::ModeRecut, warnings);
  ASSERT_TRUE(recutChanged.ok()) << recutChanged.error().Message();
  EXPECT_TRUE(*recutChanged);
  EXPECT_TRUE(recut.Ruleset.has_value());
  // The YAML lists one swatch, so a larger count shows that the merge added default entries.
  EXPECT_GT(recut.Swatches.size(), 1u);
}

TEST(PrepareAlterConfig, AnIncompleteRulesetFailsUnlessTheDefaultsFillIt) {
  // The text stops just before the alteration so that both cases share it and append only their
  // own last line.
  const std::string body = "license: MIT\nruleset:\n  enforcement: active\nswatches:\n  - path: .vestak.yml\n";
  platform::DiscardWriter warnings;
  config::Config never = parse(body + "    alteration: never\n");
  Result<bool> failed = prepareAlterConfig(never, stage::ApplyMode::ModeApply, warnings);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Message(), "ruleset requires bypass_actors");

  // With always, the defaults supply bypass_actors before the ruleset is checked, so the text that
  // failed above now passes.
  config::Config always = parse(body + "    alteration: always\n");
  Result<bool> merged = prepareAlterConfig(always, stage::ApplyMode::ModePreview, warnings);
  ASSERT_TRUE(merged.ok()) << merged.error().Message();
  EXPECT_TRUE(*merged);
  EXPECT_TRUE(always.Ruleset->BypassActors.has_value());
}

TEST(ValidateConfig, ReturnsTheFirstProblem) {
  config::Config cfg = parse("license: MIT\n");
  // An Error converts to true when it holds a failure, so EXPECT_FALSE here means that the config
  // is valid.
  EXPECT_FALSE(validateConfig(cfg));
  // The entry is pushed onto the parsed struct, so validateConfig itself has to catch the bad
  // path.
  cfg.Swatches.push_back(config::SwatchEntry{"no/such/swatch", "always"});
  EXPECT_THAT(validateConfig(cfg).Message(), HasSubstr("unrecognised swatch path \"no/such/swatch\""));
}

}  // namespace
}  // namespace vestak::projecttree
