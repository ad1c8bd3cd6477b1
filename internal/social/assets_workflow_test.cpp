/*
 * Tests the social workflow from config text to file on disk. Each test writes a .vestak.yml into
 * its own temporary project, loads it, and then renders, plans or applies. The rendering test also
 * runs yamllint and action-validator, so both tools must be installed. The planning test is one
 * sequence on a single path, where each step relies on the file left by the one before, so its
 * order matters.
 */
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/config/load.hpp"
#include "internal/platform/process.hpp"
#include "internal/social/assets_workflow.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::social {
namespace {

using testsupport::TempDir;

class SocialWorkflowTest : public ::testing::Test {
 protected:
  // A failed load is recorded as a test failure and an empty config is returned, so the test goes
  // on without reading a missing value.
  config::Config Load(const std::string& social) {
    project.WriteFile(".vestak.yml", social);
    auto cfg = config::Load(project.path());
    EXPECT_TRUE(cfg.ok()) << cfg.error().Message();
    return cfg.ok() ? *cfg : config::Config{};
  }
  // Gives nullopt for a failed plan, for no plan and for a plan without a row; only the first also
  // fails the test.
  std::optional<stage::SwatchResult> Plan(const config::Config& cfg) {
    auto plan = planSocialWorkflow(cfg, project.path());
    EXPECT_TRUE(plan.ok()) << plan.error().Message();
    return plan.ok() && *plan ? (*plan)->Result : std::nullopt;
  }
  TempDir project;
};

TEST_F(SocialWorkflowTest, RendersTheScheduleAndBranchAndPassesTheWorkflowCheckers) {
  // With no live section the defaults must appear in the output.
  auto plain = renderSocialWorkflow(Load("social:\n  enabled: true\n"));
  ASSERT_TRUE(plain.ok()) << plain.error().Message();
  EXPECT_THAT(*plain, ::testing::HasSubstr("- cron: '0 4 * * *'"));
  EXPECT_THAT(*plain, ::testing::HasSubstr("branch='social-assets'"));

  auto custom = renderSocialWorkflow(
      Load("social:\n  enabled: true\n  live:\n    schedule: \"15 3 * * 1\"\n    branch: cards/live\n"));
  ASSERT_TRUE(custom.ok()) << custom.error().Message();
  EXPECT_THAT(*custom, ::testing::HasSubstr("- cron: '15 3 * * 1'"));
  EXPECT_THAT(*custom, ::testing::HasSubstr("branch='cards/live'"));
  // This copy goes to the project root under a plain name, only for the two checkers to read.
  project.WriteFile("vestak-social.yml", *custom);
  std::string validator = std::string(VESTAK_SOURCE_DIR) + "/.tools/node_modules/.bin/action-validator";
  auto lint = testsupport::RunCommand(
      {"yamllint", "-c", std::string(VESTAK_SOURCE_DIR) + "/internal/swatch/testdata/yamllint.yml",
       project.Join("vestak-social.yml")});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  auto check = testsupport::RunCommand({validator, project.Join("vestak-social.yml")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_F(SocialWorkflowTest, RefusesAValueThatWouldLeaveItsQuotes) {
  // The apostrophe is valid in double-quoted YAML and survives loading, so it is rendering that
  // must refuse it.
  auto cfg = Load("social:\n  enabled: true\n  live:\n    branch: \"it's\"\n");
  auto r = renderSocialWorkflow(cfg);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "unsafe social workflow branch \"it's\"");
}

TEST_F(SocialWorkflowTest, PlansByOwnershipAndTheSwitch) {
  const std::string path(kSocialWorkflowPath);
  config::Config on = Load("social:\n  enabled: true\n");
  // Copying the loaded config and flipping the switch keeps the section declared, so a plan is
  // still made, unlike for an absent section.
  config::Config off = on;
  off.Social->Enabled = false;
  std::string content = *renderSocialWorkflow(on);

  EXPECT_EQ(Plan(on), (stage::SwatchResult{path, stage::SwatchCategory::WouldCopy, {}}));
  EXPECT_EQ(Plan(off), std::nullopt);
  project.WriteFile(path, content);
  EXPECT_EQ(Plan(on), (stage::SwatchResult{path, stage::SwatchCategory::NoChange, {}}));
  // The marker line ends in CRLF here and must still count as owned, which gives an overwrite when
  // enabled and a removal when disabled.
  project.WriteFile(path, "# Managed by Vestak: social\r\nedited: true\n");
  EXPECT_EQ(Plan(on), (stage::SwatchResult{path, stage::SwatchCategory::WouldOverwrite, {}}));
  EXPECT_EQ(Plan(off), (stage::SwatchResult{path, stage::SwatchCategory::WouldRemove, {}}));
  // Without the marker the file belongs to the user: disabling skips it with a reason, while
  // enabling is an error.
  project.WriteFile(path, "name: mine\n");
  EXPECT_EQ(Plan(off), (stage::SwatchResult{path, stage::SwatchCategory::Skipped,
                                            stage::SwatchReason::Text(
                                                "not managed by Vestak, remove manually to disable social workflow")}));
  auto conflict = planSocialWorkflow(on, project.path());
  ASSERT_FALSE(conflict.ok());
  EXPECT_EQ(conflict.error().Message(),
            "social workflow ownership conflict: .github/workflows/vestak-social.yml lacks \"# Managed by Vestak: social\"");

  // Applying writes the rendered workflow, then removes it once disabled.
  project.WriteFile(path, "# Managed by Vestak: social\nold\n");
  auto applied = applySocialWorkflow(on, project.path(), nullptr);
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  EXPECT_EQ(project.ReadFile(path), content);
  ASSERT_TRUE(applySocialWorkflow(off, project.path(), nullptr).ok());
  EXPECT_FALSE(project.Exists(path));
  // The path is free after the removal above, so a directory can take its place.
  std::filesystem::create_directories(project.Join(path));
  auto dir = planSocialWorkflow(on, project.path());
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error().Message(), "social workflow must be a regular file, not a directory or symlink");
}

}  // namespace
}  // namespace vestak::social
