/*
 * Checks the managed additions on a report that starts empty: their kinds, their order in the
 * plain text, and what a repeated call adds.
 */
#include <gtest/gtest.h>

#include "internal/alter/managed_reporting.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::alter {
namespace {

TEST(ManagedReportingStage, EachTextIsAddedOnceInTheOrderOfItsKind) {
  testsupport::TempDir dir;
  // The justfile exists on disk and its row says it was preserved, which is what the import step
  // asked for below refers to.
  dir.WriteFile("justfile", "build:\n");
  config::Config cfg;
  cfg.MCP = config::MCPSettings{std::nullopt, false};
  std::vector<stage::SwatchResult> rows = {
      {"justfile", stage::SwatchCategory::Skipped, stage::NamedReason::ExistingRootPreserved},
      {"nix/go.nix", stage::SwatchCategory::WouldCopy, {}},
      {"nix/playwright.nix", stage::SwatchCategory::NoChange, {}}};
  stage::ExecuteResult result;
  appendManagedReporting(result, &cfg, rows, dir.path());
  ASSERT_EQ(result.Report.Guidance.size(), 2u);
  EXPECT_EQ(result.Report.Guidance[0].Text, "Add `import 'just/loader.just'` to the preserved `justfile`.");
  EXPECT_EQ(result.Report.Guidance[0].Kind, output::GuidanceKind::Step);
  EXPECT_EQ(result.Report.Guidance[1].Kind, output::GuidanceKind::Adoption);
  ASSERT_EQ(result.Report.Notices.size(), 1u);
  EXPECT_EQ(result.PlainText.rfind("warning: mcp.playwright is false", 0), 0u) << result.PlainText;
  // The leading newline pins the step directly after the warning line, and the note must follow on
  // the next line, so the search checks order as well as presence.
  EXPECT_NE(result.PlainText.find("\nAdd `import 'just/loader.just'` to the preserved `justfile`.\nOptional: "),
            std::string::npos)
      << result.PlainText;

  // A second pass over the same rows adds only the warning again.
  stage::ExecuteResult before = result;
  appendManagedReporting(result, &cfg, rows, dir.path());
  EXPECT_EQ(result.Report.Guidance.size(), before.Report.Guidance.size());
  // Of the three texts only the first is added: the blank is skipped and the second x is already
  // in the report, hence a growth of one.
  appendManagedGuidance(result, {"x", "", "x"});
  EXPECT_EQ(result.Report.Guidance.size(), before.Report.Guidance.size() + 1);
}

}  // namespace
}  // namespace vestak::alter
