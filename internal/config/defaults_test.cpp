/*
 * Tests how the default configuration is built, how it is merged into a user's Config, and the
 * repairs made to one. Most inputs are short YAML texts turned into a Config by Parse; the
 * functions under test then change that Config in place, and the assertions look at both the
 * Config and the return value. The recurring rule is that a merge fills absent keys and leaves
 * declared ones alone, even when they are false, 0 or empty. Several tests call a function twice
 * to show that the second call changes nothing. The counts follow the embedded defaults and the
 * swatch registry, so they change together with those.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/config/defaults.hpp"
#include "internal/config/load.hpp"
#include "internal/config/writer.hpp"
#include "internal/swatch/registry.hpp"
#include "internal/swatch/registry_testing.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::config {
namespace {

using testsupport::TempDir;

// Uses the loader's parseAndValidate, so a text has to pass validation as well as decoding. A
// failure is recorded with the text itself, and the test goes on with an empty Config.
Config Parse(const std::string& yaml) {
  auto got = parseAndValidate(yaml, "config");
  EXPECT_TRUE(got.ok()) << got.error().Message() << "\n" << yaml;
  return got.ok() ? *got : Config{};
}

// Keeps order and duplicates, which lets tests compare sequences and count how often a path
// occurs.
std::vector<std::string> PathsOf(const std::vector<SwatchEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.Path);
  return out;
}

TEST(DefaultConfig, BuildsTheProjectDefaults) {
  auto cfg = DefaultConfig("MIT");
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  EXPECT_EQ(cfg->License, "MIT");
  // Equals the number of default swatches that are active without any language; the loop below
  // checks that no inactive entry was kept.
  EXPECT_EQ(cfg->Swatches.size(), 25u);
  for (const auto& e : cfg->Swatches) EXPECT_TRUE(SwatchActive(&*cfg, e.Path)) << e.Path;
  EXPECT_EQ(cfg->Swatches.back().Path, ".vestak.yml");
  ASSERT_TRUE(cfg->Repository);
  EXPECT_FALSE(cfg->Repository->Description);
  EXPECT_FALSE(cfg->Repository->Homepage);
  // DefaultConfig clears only the description and the homepage. Topics is absent because the
  // embedded file does not declare it.
  EXPECT_FALSE(cfg->Repository->Topics);
  EXPECT_EQ(cfg->Repository->HasIssues, true);
  EXPECT_EQ(cfg->Repository->AllowMergeCommit, false);
  EXPECT_EQ(cfg->Repository->DefaultWorkflowPermissions, "read");
  EXPECT_TRUE(cfg->InferredHomepage.empty());
  ASSERT_EQ(cfg->Labels.size(), 12u);
  EXPECT_EQ(cfg->Labels[0].Name, "bug");
  EXPECT_EQ(cfg->Labels[11].Name, "hacktoberfest-accepted");
  EXPECT_TRUE(cfg->Variables.empty());
  ASSERT_TRUE(cfg->Ruleset);
  EXPECT_EQ(cfg->Ruleset->Enforcement, "active");
  ASSERT_TRUE(cfg->Pages && cfg->Pages->Links);
  EXPECT_EQ(cfg->Pages->Links->size(), 25u);
  ASSERT_TRUE(cfg->Social);
  // Comparing with false demands a declared false; an absent flag would not be equal to it.
  EXPECT_EQ(cfg->Social->Enabled, false);
  EXPECT_FALSE(cfg->Social->Accent);
  EXPECT_EQ(cfg->ImmutableReleases->Enabled, false);
  EXPECT_EQ(cfg->Actions->ForkPRContributorApproval->ApprovalPolicy, "first_time_contributors");
}

// Changes the first result before building the second. If the two calls shared a cached Config,
// the cleared labels would show up in the second one.
TEST(DefaultConfig, IsFreshOnEveryCall) {
  auto a = DefaultConfig("MIT");
  ASSERT_TRUE(a.ok());
  a->Labels.clear();
  auto b = DefaultConfig("MIT");
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->Labels.size(), 12u);
}

TEST(DefaultConfig, RefusesAnEmptyLicence) {
  auto cfg = DefaultConfig("");
  ASSERT_FALSE(cfg.ok());
  EXPECT_EQ(cfg.error().Message(), "license must not be empty");
}

// Starts from a license and one swatch entry. The repository, actions, code scanning, code
// quality, ruleset and labels sections are created from the defaults, while pages, social,
// immutable_releases, languages and mcp stay absent.
TEST(MergeDefaults, FillsTheSectionsTheDefaultsManage) {
  Config cfg = Parse("license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: always\n");
  auto changed = MergeDefaults(cfg);
  ASSERT_TRUE(changed.ok()) << changed.error().Message();
  EXPECT_TRUE(*changed);
  ASSERT_TRUE(cfg.Repository);
  EXPECT_FALSE(cfg.Repository->Description);
  EXPECT_FALSE(cfg.Repository->Homepage);
  EXPECT_FALSE(cfg.Repository->Topics);
  EXPECT_EQ(cfg.Repository->HasIssues, true);
  EXPECT_TRUE(cfg.Actions);
  EXPECT_TRUE(cfg.CodeScanning);
  EXPECT_TRUE(cfg.CodeQuality);
  EXPECT_TRUE(cfg.Ruleset);
  EXPECT_EQ(cfg.Labels.size(), 12u);
  EXPECT_FALSE(cfg.Pages);
  EXPECT_FALSE(cfg.Social);
  EXPECT_FALSE(cfg.ImmutableReleases);
  EXPECT_FALSE(cfg.Languages);
  EXPECT_FALSE(cfg.MCP);
  EXPECT_TRUE(cfg.Variables.empty());
  EXPECT_EQ(cfg.License, "MIT");
  EXPECT_EQ(cfg.Actions->AllowedActions, "all");
  // The merged policy is "all", and the detailed permissions belong to the "selected" policy, so
  // they are left out.
  EXPECT_FALSE(cfg.Actions->GitHubOwnedAllowed);
  EXPECT_FALSE(cfg.Actions->PatternsAllowed);

  // Everything missing was filled the first time, so the flag must now be false; a caller can rely
  // on it to see whether there is anything to write.
  auto again = MergeDefaults(cfg);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(*again) << "a second merge changes nothing";
}

// Merging goes down key by key into nested sections. The user's `enabled: false` on pull_request
// stays, while its missing parameters and the sibling rules are filled in around it.
TEST(MergeDefaults, KeepsWhatTheUserDeclared) {
  Config cfg = Parse(
      "repository:\n  has_issues: false\n"
      "ruleset:\n  bypass_actors: []\n  rules:\n    pull_request:\n      enabled: false\n"
      "labels:\n  - name: mine\n    color: \"000000\"\n    description: Mine\n");
  ASSERT_TRUE(MergeDefaults(cfg).ok());
  EXPECT_EQ(cfg.Repository->HasIssues, false);
  EXPECT_FALSE(cfg.Repository->Topics);
  ASSERT_TRUE(cfg.Ruleset->BypassActors);
  EXPECT_TRUE(cfg.Ruleset->BypassActors->empty());
  const auto& pr = cfg.Ruleset->Rules->PullRequest;
  EXPECT_EQ(pr->Enabled, false);
  ASSERT_TRUE(pr->Parameters);
  EXPECT_EQ(pr->Parameters->RequiredApprovingReviewCount, 1);
  EXPECT_EQ(cfg.Ruleset->Rules->Deletion, true);
  EXPECT_EQ(cfg.Ruleset->Enforcement, "active");
  // A list that has entries is taken as a whole: one label of the user's own keeps all twelve
  // defaults out.
  ASSERT_EQ(cfg.Labels.size(), 1u);
  EXPECT_EQ(cfg.Labels[0].Name, "mine");
}

// Unlike bypass_actors, the label list cannot tell a declared empty list from an absent one, so
// `labels: []` gets the defaults.
TEST(MergeDefaults, EmptyLabelListTakesTheDefaults) {
  Config cfg = Parse("labels: []\n");
  ASSERT_TRUE(MergeDefaults(cfg).ok());
  EXPECT_EQ(cfg.Labels.size(), 12u);
}

// Whether the detailed permissions are filled depends on the declared policy: with "selected" each
// absent one is filled, and with "local_only" none is.
TEST(MergeDefaults, SelectedActionsReceiveTheSelectedModeValues) {
  Config cfg = Parse("actions:\n  allowed_actions: selected\n");
  ASSERT_TRUE(MergeDefaults(cfg).ok());
  EXPECT_EQ(cfg.Actions->GitHubOwnedAllowed, true);
  EXPECT_EQ(cfg.Actions->VerifiedAllowed, true);
  ASSERT_TRUE(cfg.Actions->PatternsAllowed);
  ASSERT_EQ(cfg.Actions->PatternsAllowed->size(), 6u);
  EXPECT_EQ((*cfg.Actions->PatternsAllowed)[1], "golang/govulncheck-action@*");
  EXPECT_EQ((*cfg.Actions->PatternsAllowed)[2], "golangci/golangci-lint-action@*");
  for (const auto& p : *cfg.Actions->PatternsAllowed) EXPECT_EQ(p.substr(p.size() - 2), "@*");

  // One of the three values is declared, and only the other two are filled; the declared false
  // survives.
  Config declared = Parse("actions:\n  allowed_actions: selected\n  verified_allowed: false\n");
  ASSERT_TRUE(MergeDefaults(declared).ok());
  EXPECT_EQ(declared.Actions->VerifiedAllowed, false);
  EXPECT_EQ(declared.Actions->GitHubOwnedAllowed, true);
  EXPECT_TRUE(declared.Actions->PatternsAllowed);

  Config local = Parse("actions:\n  allowed_actions: local_only\n");
  ASSERT_TRUE(MergeDefaults(local).ok());
  EXPECT_FALSE(local.Actions->GitHubOwnedAllowed);
  EXPECT_FALSE(local.Actions->VerifiedAllowed);
  EXPECT_FALSE(local.Actions->PatternsAllowed);
}

// Sections that the user has started are completed, but not entirely. The social `enabled` switch
// stays absent although the defaults declare it false, and the links stay absent although the
// defaults have 25.
TEST(MergeDefaults, SocialAndPagesOnlyWhenDeclared) {
  Config cfg = Parse("social:\n  theme: light\npages:\n  enabled: true\n");
  ASSERT_TRUE(MergeDefaults(cfg).ok());
  EXPECT_EQ(cfg.Social->Theme, "light");
  EXPECT_FALSE(cfg.Social->Enabled);
  EXPECT_TRUE(cfg.Social->OG);
  EXPECT_TRUE(cfg.Social->Readme);
  EXPECT_EQ(cfg.Social->Live->Branch, "social-assets");
  EXPECT_EQ(cfg.Pages->Generator, "static");
  EXPECT_EQ(cfg.Pages->Path, "pages");
  EXPECT_FALSE(cfg.Pages->Links);
}

// Declares a false, empty texts, a zero and empty lists in nested places, then follows them
// through a merge, a write and a load. A writer that left out empty values would lose the
// difference between declared and absent.
TEST(MergeDefaults, FillsOnlyAbsentKeysAndTheFilledFileKeepsThem) {
  Config cfg = Parse(
      "repository:\n  has_wiki: false\n  description: \"\"\n"
      "ruleset:\n  rules:\n    pull_request:\n      parameters:\n        required_approving_review_count: 0\n"
      "  bypass_actors: []\n"
      "social:\n  platforms: \"\"\n  readme:\n    packages: []\n"
      "swatches:\n  - path: .vestak.yml\n    alteration: always\n");
  ASSERT_TRUE(MergeDefaults(cfg).ok());
  // Run on the merged Config and again on the one read back, so a failure shows whether the merge
  // or the trip through the file lost a value.
  auto check = [](const Config& c) {
    EXPECT_EQ(c.Repository->HasWiki, false);
    EXPECT_EQ(c.Repository->Description, "");
    EXPECT_EQ(c.Ruleset->Rules->PullRequest->Parameters->RequiredApprovingReviewCount, 0);
    EXPECT_TRUE(c.Ruleset->BypassActors && c.Ruleset->BypassActors->empty());
    EXPECT_EQ(c.Social->Platforms, "");
    EXPECT_TRUE(c.Social->Readme->Packages && c.Social->Readme->Packages->empty());
  };
  check(cfg);
  TempDir dir;
  // Write returns an error that tests as false on success. It has to succeed before Load, which
  // reads the file from the same directory.
  ASSERT_FALSE(Write(dir.path(), cfg, "2026-01-02", "Refitted"));
  auto back = Load(dir.path());
  ASSERT_TRUE(back.ok()) << back.error().Message() << "\n" << dir.ReadFile(".vestak.yml");
  check(*back);
  // Compares the whole Config, so the keys filled from the defaults must survive the file too, not
  // only the ones the user declared.
  EXPECT_EQ(*back, cfg);
}

TEST(MergeDefaultSwatches, AppendsWhatIsMissingInRegistryOrder) {
  Config cfg = Parse("swatches:\n  - path: CONTRIBUTING.md\n    alteration: never\n");
  auto appended = MergeDefaultSwatches(cfg);
  EXPECT_EQ(cfg.Swatches[0].Path, "CONTRIBUTING.md");
  EXPECT_EQ(cfg.Swatches[0].Alteration, "never");
  auto paths = PathsOf(cfg.Swatches);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "CONTRIBUTING.md"), 1);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), ".vestak.yml"), 0);
  // The one extra entry is CONTRIBUTING.md, which was already listed. It keeps its place and its
  // alteration "never" and is not added a second time.
  EXPECT_EQ(appended.size() + 1, cfg.Swatches.size());
  EXPECT_EQ(appended.size(), 23u);  // the 24 language-free rows without .vestak.yml, less one listed
  for (const auto& e : appended) {
    for (const auto& row : swatch::All()) {
      if (row.Path == e.Path) EXPECT_EQ(row.DefaultAlteration, e.Alteration) << e.Path;
    }
  }

  // The first call fills the list and its result is dropped; the second must append nothing.
  // SUPPORT.md is then looked for to show that the first call did add what was missing.
  Config missingSupport = Parse("swatches:\n  - path: SECURITY.md\n    alteration: always\n");
  MergeDefaultSwatches(missingSupport);
  ASSERT_TRUE(MergeDefaultSwatches(missingSupport).empty());
  auto all = PathsOf(missingSupport.Swatches);
  EXPECT_NE(std::find(all.begin(), all.end(), "SUPPORT.md"), all.end());

  // With Go on, five more files become active. The loop picks them out of the appended entries in
  // the order in which they were appended.
  Config goCfg = Parse("languages:\n  go: true\nswatches:\n  - path: SUPPORT.md\n    alteration: always\n");
  auto goAppended = PathsOf(MergeDefaultSwatches(goCfg));
  std::vector<std::string> goPaths;
  for (const auto& p : goAppended) {
    if (p == "Dockerfile" || p == ".golangci.yml" || p == ".goreleaser.yaml" ||
        p == ".github/workflows/build-go.yml" || p == ".github/workflows/vestak-vendor-hash.yml") {
      goPaths.push_back(p);
    }
  }
  // Collects the same paths in registry order, so that comparing the two lists checks the order
  // alone.
  std::vector<std::string> registryGo;
  for (const auto& row : swatch::All()) {
    if (std::find(goPaths.begin(), goPaths.end(), row.Path) != goPaths.end()) registryGo.push_back(row.Path);
  }
  // Needed beside the comparison: registryGo is built from goPaths, so a path that was never
  // appended would be missing from both lists and they would still be equal.
  EXPECT_EQ(goPaths.size(), 5u);
  EXPECT_EQ(goPaths, registryGo);
}

TEST(Normalise, SecurityPrerequisites) {
  Config cfg = Parse("repository:\n  automated_security_fixes_enabled: true\n");
  auto warning = NormaliseSecurityPrerequisites(cfg);
  ASSERT_TRUE(warning);
  EXPECT_EQ(*warning,
            "warning: set vulnerability_alerts_enabled to true because automated_security_fixes_enabled requires "
            "vulnerability alerts");
  EXPECT_EQ(cfg.Repository->VulnerabilityAlertsEnabled, true);

  // A declared false is overridden as well, since the fixes cannot work without the alerts; the
  // warning tells the user about it.
  Config off = Parse("repository:\n  automated_security_fixes_enabled: true\n  vulnerability_alerts_enabled: false\n");
  EXPECT_TRUE(NormaliseSecurityPrerequisites(off));
  EXPECT_EQ(off.Repository->VulnerabilityAlertsEnabled, true);

  // With the fixes off nothing is changed, and the absent alerts flag stays absent instead of
  // becoming false.
  Config none = Parse("repository:\n  automated_security_fixes_enabled: false\n");
  EXPECT_FALSE(NormaliseSecurityPrerequisites(none));
  EXPECT_FALSE(none.Repository->VulnerabilityAlertsEnabled);
}

// Covers a declared "disabled" that gets replaced, two dependent settings that each give a line,
// and a configuration that is already consistent.
TEST(Normalise, SecretScanningPrerequisites) {
  Config one = Parse("repository:\n  secret_scanning: disabled\n  secret_scanning_push_protection: enabled\n");
  EXPECT_EQ(NormaliseSecretScanningPrerequisites(one),
            std::vector<std::string>{"warning: set secret_scanning to enabled because secret_scanning_push_protection "
                                     "requires secret scanning"});
  EXPECT_EQ(one.Repository->SecretScanning, "enabled");

  Config two = Parse(
      "repository:\n  secret_scanning_push_protection: enabled\n  secret_scanning_non_provider_patterns: enabled\n");
  auto lines = NormaliseSecretScanningPrerequisites(two);
  ASSERT_EQ(lines.size(), 2u);
  // The lines follow a fixed key order, push protection first, so the second one is about the
  // non-provider patterns.
  EXPECT_NE(lines[1].find("secret_scanning_non_provider_patterns"), std::string::npos);
  EXPECT_EQ(two.Repository->SecretScanning, "enabled");

  Config fine = Parse("repository:\n  secret_scanning: enabled\n  secret_scanning_push_protection: enabled\n");
  EXPECT_TRUE(NormaliseSecretScanningPrerequisites(fine).empty());
}

// The retired entries stand on either side of SUPPORT.md and have different alterations, so the
// path alone must decide. The second call finds nothing and returns false. Paths are compared with
// case, so `Vestak.yml` is not a retired one.
TEST(RemoveRetiredWorkflowEntries, RemovesThemWhateverTheirAlteration) {
  Config cfg = Parse(
      "swatches:\n  - path: .github/workflows/vestak.yml\n    alteration: triggered\n"
      "  - path: SUPPORT.md\n    alteration: always\n"
      "  - path: .github/workflows/vestak-automerge.yml\n    alteration: never\n");
  EXPECT_TRUE(RemoveRetiredWorkflowEntries(cfg));
  EXPECT_EQ(PathsOf(cfg.Swatches), std::vector<std::string>{"SUPPORT.md"});
  EXPECT_FALSE(RemoveRetiredWorkflowEntries(cfg));
  EXPECT_TRUE(IsRetiredWorkflowPath(".github/workflows/vestak.yml"));
  EXPECT_FALSE(IsRetiredWorkflowPath(".github/workflows/Vestak.yml"));
}

}  // namespace
}  // namespace vestak::config
