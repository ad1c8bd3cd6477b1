/*
 * Checks the advice on preserved files from the single texts up to the finished report. The first
 * tests write small client files, justfiles and rows by hand and compare the guidance, notes and
 * warnings returned for them. The last one appends the additions to a result twice, to show their
 * order and which of them are repeated. The files lie in temporary directories, since the guidance
 * reads the preserved file itself and not only its row.
 */
#include <gtest/gtest.h>

#include "internal/managed/reporting.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::managed {
namespace {

using testing::loadConfig;

// Goes through the client formats with two servers enabled: a file that has one of them, a file
// that has neither, and two files that cannot be judged.
TEST(ManagedReporting, APreservedClientFileGetsTheEntriesItLacks) {
  testsupport::TempDir dir;
  // blender-agent-bridge is listed but disabled. It still counts as present, so only playwright is
  // offered and exactly one text is expected.
  dir.WriteFile(".mcp.json", "{\"mcpServers\": {\"blender-agent-bridge\": {\"disabled\": true}}}\n");
  config::Config cfg = loadConfig("mcp:\n  blender: true\n  playwright: true\n");
  std::vector<std::string> texts = managedMCPAdoptionGuidance(&cfg, ".mcp.json", fixedManagedMCPRegistry(), dir.path());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0],
            "Add Vestak's `mcpServers.playwright` starter entry to the preserved `.mcp.json`.\n"
            "Location: `mcpServers`. Merge only the missing entry shown below.\n"
            "Preserve unrelated and disabled entries. Do not replace the complete file.\n"
            "    {\n"
            "      \"mcpServers\": {\n"
            "        \"playwright\": {\n"
            "          \"type\": \"stdio\",\n"
            "          \"command\": \"playwright-mcp\",\n"
            "          \"args\": [\"--headless\", \"--isolated\"]\n"
            "        }\n"
            "      }\n"
            "    }\n"
            "Check: run `vestak baste` again, then restart the client from the development shell with normal approvals.");
  // This is valid TOML without any server table, so both enabled servers are missing and each gets
  // its own step, blender first.
  dir.WriteFile(".codex/config.toml", "model = \"x\"\n");
  std::vector<std::string> codex =
      managedMCPAdoptionGuidance(&cfg, ".codex/config.toml", fixedManagedMCPRegistry(), dir.path());
  ASSERT_EQ(codex.size(), 2u);
  EXPECT_EQ(codex[0].substr(0, codex[0].find('\n')),
            "Add Vestak's `[mcp_servers.blender-agent-bridge]` starter table to the preserved `.codex/config.toml`.");
  // The four spaces in front of each line are the code block indent, which must apply to the TOML
  // snippet as it does to the JSON one.
  EXPECT_NE(codex[1].find("\n    [mcp_servers.playwright]\n    command = \"playwright-mcp\"\n"), std::string::npos);

  // An array is valid JSON but cannot hold named servers, so the answer is a request to verify and
  // not a list of steps.
  dir.WriteFile("opencode.json", "[1]\n");
  EXPECT_EQ(managedMCPAdoptionGuidance(&cfg, "opencode.json", fixedManagedMCPRegistry(), dir.path()),
            std::vector<std::string>{"Verify the enabled MCP server entries in `opencode.json`: the JSON root is not an "
                                     "object. Preserve existing and disabled entries."});
  // The project directory is empty here, so the read itself gives the reason and the content is
  // never inspected.
  EXPECT_EQ(managedMCPAdoptionGuidance(&cfg, ".pi/mcp.json", fixedManagedMCPRegistry(), ""),
            std::vector<std::string>{"Verify the enabled MCP server entries in `.pi/mcp.json`: the project directory "
                                     "was not supplied. Preserve existing and disabled entries."});
  // Playwright is off and blender is not set, which leaves no enabled server. The result is empty
  // although .mcp.json has no playwright entry.
  config::Config off = loadConfig("mcp:\n  playwright: false\n");
  EXPECT_TRUE(managedMCPAdoptionGuidance(&off, ".mcp.json", fixedManagedMCPRegistry(), dir.path()).empty());
}

TEST(ManagedReporting, NotesAndWarningsFollowTheRows) {
  testsupport::TempDir dir;
  config::Config cfg = loadConfig(
      "languages:\n  go:\n    enabled: true\n    ebitengine: true\nmcp:\n  playwright: false\n");
  output::Document doc;
  // The note on .envrc needs all four of these fields to match, including the exact reason text.
  output::Item envrc;
  envrc.Domain = "Files";
  envrc.Name = ".envrc";
  envrc.Outcome = output::Outcome::Preserved;
  envrc.Reason = "first-fit, exists";
  doc.Items.push_back(envrc);
  // The rows are out of order on purpose of the check below: the note must list flake.nix,
  // nix/go.nix and the patch sorted. just/go.just is no Nix file, and nix/rust.nix is overwritten
  // and not new, so neither may appear.
  std::vector<managedResult> rows = {{"nix/go.nix", stage::SwatchCategory::WouldCopy, {}},
                                     {"flake.nix", stage::SwatchCategory::WouldCopy, {}},
                                     {"just/go.just", stage::SwatchCategory::WouldCopy, {}},
                                     {"nix/patches/x.patch", stage::SwatchCategory::WouldCopy, {}},
                                     {"nix/playwright.nix", stage::SwatchCategory::NoChange, {}},
                                     {"nix/rust.nix", stage::SwatchCategory::WouldOverwrite, {}}};
  managedReportAdditions add = managedReporting(&cfg, rows, dir.path(), doc);
  EXPECT_EQ(add.notes,
            (std::vector<std::string>{
                "Optional: review `.envrc` watches for `nix/lib`, `nix/shells`, and their `*.nix` files before normal "
                "direnv approval. Vestak never grants trust.",
                "Optional: review and add new Nix files to Git before using the development shell, because Nix flakes "
                "exclude untracked files: `flake.nix`, `nix/go.nix`, `nix/patches/x.patch`. Keep normal shell, "
                "direnv, SDK, extension, and client approvals."}));
  // Playwright is set to false and its row says no change, which is enough for the warning;
  // blender is not mentioned in the configuration and adds none.
  ASSERT_EQ(add.warnings.size(), 1u);
  EXPECT_EQ(add.warnings[0].rfind("mcp.playwright is false, so Vestak removes `nix/playwright.nix`", 0), 0u);

  // The same category does not warn while the server is switched on, so the setting and the row
  // must both agree.
  config::Config quiet = loadConfig("mcp:\n  blender: true\n");
  managedReportAdditions none =
      managedReporting(&quiet, {{"nix/blender.nix", stage::SwatchCategory::NoChange, {}}}, dir.path(), {});
  EXPECT_TRUE(none.notes.empty());
  EXPECT_TRUE(none.warnings.empty());
  config::Config blenderOff = loadConfig("mcp:\n  blender: false\n");
  // The other accepted category: a pending removal warns just as an unchanged row does.
  EXPECT_EQ(managedReporting(&blenderOff, {{"nix/blender.nix", stage::SwatchCategory::WouldRemove, {}}}, dir.path(), {})
                .warnings.size(),
            1u);
}

// Covers the three outcomes for a justfile: the import is missing, it is present, or it cannot be
// judged.
TEST(ManagedReporting, APreservedJustfileWithoutTheLoaderGetsTheOneLineEdit) {
  testsupport::TempDir dir;
  dir.WriteFile("justfile", "build:\n    make\n");
  config::Config cfg;
  EXPECT_EQ(managedRootGuidance(&cfg, dir.path(), "justfile"),
            std::vector<std::string>{"Add `import 'just/loader.just'` to the preserved `justfile`."});
  // The import is also recognised with a leading ./ in its path, so no edit is proposed.
  dir.WriteFile("justfile", "import './just/loader.just'\n");
  EXPECT_TRUE(managedRootGuidance(&cfg, dir.path(), "justfile").empty());
  // A module statement could bring the loader in by another way, so the text asks for a check and
  // does not claim that the import is missing.
  dir.WriteFile("justfile", "mod x\n");
  EXPECT_EQ(managedRootGuidance(&cfg, dir.path(), "justfile"),
            std::vector<std::string>{
                "Verify `import 'just/loader.just'` in `justfile`: Just module composition needs manual inspection."});
  // The same file now goes through a skipped row, which shows that the reason for a preserved root
  // leads to the root guidance.
  managedReportAdditions add = managedReporting(
      &cfg, {{"justfile", stage::SwatchCategory::Skipped, stage::NamedReason::ExistingRootPreserved}}, dir.path(), {});
  EXPECT_EQ(add.guidance.size(), 1u);
  EXPECT_EQ(managedPathList({"a", "b"}), "`a`, `b`");
}

TEST(ManagedReportingStage, EachTextIsAddedOnceInTheOrderOfItsKind) {
  testsupport::TempDir dir;
  dir.WriteFile("justfile", "build:\n");
  config::Config cfg;
  // The first setting is left unset and the second is false. Only the second may warn, which is
  // why one notice is expected below.
  cfg.MCP = config::MCPSettings{std::nullopt, false};
  std::vector<stage::SwatchResult> rows = {
      {"justfile", stage::SwatchCategory::Skipped, stage::NamedReason::ExistingRootPreserved},
      {"nix/go.nix", stage::SwatchCategory::WouldCopy, {}},
      {"nix/playwright.nix", stage::SwatchCategory::NoChange, {}}};
  stage::ExecuteResult result;
  appendManagedReporting(result, &cfg, rows, dir.path());
  // The justfile step comes before the note on the new Nix file, although both end up in the same
  // list; their kinds, Step and Adoption, tell them apart.
  ASSERT_EQ(result.Report.Guidance.size(), 2u);
  EXPECT_EQ(result.Report.Guidance[0].Text, "Add `import 'just/loader.just'` to the preserved `justfile`.");
  EXPECT_EQ(result.Report.Guidance[0].Kind, output::GuidanceKind::Step);
  EXPECT_EQ(result.Report.Guidance[1].Kind, output::GuidanceKind::Adoption);
  ASSERT_EQ(result.Report.Notices.size(), 1u);
  EXPECT_EQ(result.PlainText.rfind("warning: mcp.playwright is false", 0), 0u) << result.PlainText;
  // Together with the check above this fixes the order of the plain text: the warning first, then
  // the step on its own line, and the optional note directly after it.
  EXPECT_NE(result.PlainText.find("\nAdd `import 'just/loader.just'` to the preserved `justfile`.\nOptional: "),
            std::string::npos)
      << result.PlainText;

  // A second pass over the same rows adds only the warning again.
  stage::ExecuteResult before = result;
  appendManagedReporting(result, &cfg, rows, dir.path());
  EXPECT_EQ(result.Report.Guidance.size(), before.Report.Guidance.size());
  // Of the three texts only one is added: the empty one is skipped, and the second "x" finds the
  // first already in the report.
  appendManagedGuidance(result, {"x", "", "x"});
  EXPECT_EQ(result.Report.Guidance.size(), before.Report.Guidance.size() + 1);
}

}  // namespace
}  // namespace vestak::managed
