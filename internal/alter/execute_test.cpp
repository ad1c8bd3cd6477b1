#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/alter/execute.hpp"
#include "internal/config/load.hpp"
#include "internal/output/outcome_testing.hpp"
#include "internal/platform/writer.hpp"
#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::alter {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Event = std::tuple<std::string, std::string, std::string>;

// Gives the repair nothing to change: an apply run with this text must leave the same bytes on
// disk and add no configuration row.
constexpr const char* kUnchangedConfig = "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: never\n";
// Turns on automated security fixes without mentioning vulnerability alerts. The run has to add
// `vulnerability_alerts_enabled: true`, so the configuration in memory no longer matches the file,
// which is what the write and preview tests need.
constexpr const char* kRepairedConfig =
    "license: MIT\nrepository:\n  automated_security_fixes_enabled: true\n"
    "swatches:\n  - path: .vestak.yml\n    alteration: never\n";

// GoogleTest builds a new fixture object for each test, so the project directory, the warnings and
// the events start empty every time. Tests without `withRemote` run in a repository that has no
// `origin`.
class ExecuteTest : public standin::StandinEnvTest {
 protected:
  // The base class goes first. A fatal assertion in it only returns from its own `SetUp`, so the
  // flag is checked here before any work on the project goes on.
  void SetUp() override {
    StandinEnvTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
  }

  // With this remote the report's context becomes `octo/hello`; without it the context is empty
  // and the settings stages print a notice instead. Call it before `run`. A fatal assertion here
  // leaves only this helper, and the test body carries on.
  void withRemote() { ASSERT_TRUE(testsupport::SetRemote(project.path(), "origin", server.remote_url())); }

  // GitHub refuses every read of `apiPath` for lack of access.
  void refuseRead(const std::string& apiPath) {
    // Must be scripted before `run`. The refusal stays in force until `ClearScripts`, which lets a
    // test repeat the same run without it.
    server.Script("GET", apiPath, {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
    // Each test that scripts an error reply also clears this flag of the base fixture.
    expect_no_violations = false;
  }

  // Writes the text to disk before loading it, because the run later compares and rewrites that
  // same file. A second call in one test replaces the first file. If loading fails, the test is
  // marked as failed but goes on with an empty configuration.
  config::Config load(const std::string& yaml) {
    project.WriteFile(".vestak.yml", yaml);
    Result<config::Config> cfg = config::Load(project.path());
    EXPECT_TRUE(cfg.ok()) << cfg.error().Message();
    return cfg.ok() ? *cfg : config::Config{};
  }

  // Passes no client, so the run has to make its own, as an ordinary call does. `cfg` is taken by
  // reference because the run repairs it in place: the caller sees the repaired values afterwards,
  // and a second run with the same object starts from them.
  ExecuteOutcome run(config::Config& cfg, stage::ApplyMode mode, bool adoptWiki = false,
                     const executeHooks& hooks = {}) {
    Options options;
    options.Stderr = &warnings;
    options.ProgressFunc = [this](const output::StageEvent& e) {
      events.emplace_back(e.ID, e.Label, e.Phase);
      // The stages in these tests report only their start and end, so an event with an item name
      // or a counter fails the test from inside the callback.
      EXPECT_EQ(e.Item, "");
      EXPECT_EQ(e.Current, 0);
      EXPECT_EQ(e.Total, 0);
      // Kept apart from the returned error so that a test can check that both carry the same
      // message. A run without an error event leaves the earlier value in place.
      if (e.Phase == "error") failure = e.Err;
    };
    options.AdoptWiki = adoptWiki;
    return executeWithHooks(&cfg, project.path(), mode, nullptr, options, hooks);
  }

  testsupport::TempDir project;
  platform::StringWriter warnings;
  // Holds ID, label and phase in the order sent. `run` appends and doesn't clear.
  std::vector<Event> events;
  Error failure;
};

// The full sequence of a successful preview: twelve stages with a start and a complete event each,
// then one closing event, 25 in all. There is no `config-write` stage, since a preview leaves the
// configuration file alone.
std::vector<Event> previewEvents() {
  return {
      {"config", "Checking configuration", "start"},
      {"config", "Configuration checked", "complete"},
      {"auth", "Verifying GitHub authentication", "start"},
      {"auth", "GitHub authentication verified", "complete"},
      {"pages-preflight", "Checking Pages readiness", "start"},
      {"pages-preflight", "Pages readiness checked", "complete"},
      {"wiki-preflight", "Checking wiki readiness", "start"},
      {"wiki-preflight", "Wiki readiness checked", "complete"},
      {"retired-workflows", "Checking retired workflows", "start"},
      {"retired-workflows", "Retired workflows checked", "complete"},
      {"repository", "Reading GitHub settings", "start"},
      {"repository", "GitHub settings read", "complete"},
      {"labels", "Reading labels", "start"},
      {"labels", "Labels read", "complete"},
      {"variables", "Reading variables", "start"},
      {"variables", "Variables read", "complete"},
      {"pages", "Planning Pages changes", "start"},
      {"pages", "Pages changes planned", "complete"},
      {"wiki", "Planning wiki changes", "start"},
      {"wiki", "Wiki changes planned", "complete"},
      {"licence", "Planning licence", "start"},
      {"licence", "Licence planned", "complete"},
      {"swatches", "Planning swatches", "start"},
      {"swatches", "Swatches planned", "complete"},
      {"complete", "Complete", "complete"},
  };
}

// Uses the configuration that needs a repair on purpose: even then a preview must not send
// `config-write`. The matcher compares order and length, so an extra, missing or moved stage
// fails.
TEST_F(ExecuteTest, PreviewSendsEveryStageInOrder) {
  withRemote();
  config::Config cfg = load(kRepairedConfig);
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModePreview);
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_THAT(events, ElementsAreArray(previewEvents()));
  // The command name in the report follows the mode: `baste` for a preview, `alter` for an apply
  // run.
  EXPECT_EQ(out.value.Report.Command, "baste");
  EXPECT_EQ(out.value.Report.Context, "octo/hello");
  // One read of the login serves the whole run, however many stages talk to GitHub.
  EXPECT_EQ(server.Requests("GET", "/user").size(), 1u);
}

// Compared with the preview sequence, the labels change and `config-write` comes in between the
// two preflights and the retired workflows, giving 27 events. A run that stops in a preflight
// therefore hasn't reached the point where it writes the configuration.
TEST_F(ExecuteTest, ApplyWithARepairedConfigWritesItAndUsesApplyWording) {
  withRemote();
  config::Config cfg = load(kRepairedConfig);
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModeApply);
  ASSERT_FALSE(out.err) << out.err.Message();
  std::vector<Event> want = {
      {"config", "Preparing configuration", "start"},
      {"config", "Configuration prepared", "complete"},
      {"auth", "Verifying GitHub authentication", "start"},
      {"auth", "GitHub authentication verified", "complete"},
      {"pages-preflight", "Updating Pages readiness", "start"},
      {"pages-preflight", "Pages readiness updated", "complete"},
      {"wiki-preflight", "Updating wiki readiness", "start"},
      {"wiki-preflight", "Wiki readiness updated", "complete"},
      {"config-write", "Writing configuration", "start"},
      {"config-write", "Configuration written", "complete"},
      {"retired-workflows", "Updating retired workflows", "start"},
      {"retired-workflows", "Retired workflows updated", "complete"},
      {"repository", "Applying GitHub settings", "start"},
      {"repository", "GitHub settings applied", "complete"},
      {"labels", "Applying labels", "start"},
      {"labels", "Labels applied", "complete"},
      {"variables", "Applying variables", "start"},
      {"variables", "Variables applied", "complete"},
      {"pages", "Applying Pages changes", "start"},
      {"pages", "Pages changes applied", "complete"},
      {"wiki", "Applying wiki changes", "start"},
      {"wiki", "Wiki changes applied", "complete"},
      {"licence", "Writing licence", "start"},
      {"licence", "Licence written", "complete"},
      {"swatches", "Writing swatches", "start"},
      {"swatches", "Swatches written", "complete"},
      {"complete", "Complete", "complete"},
  };
  EXPECT_THAT(events, ElementsAreArray(want));
  EXPECT_THAT(warnings.str(), HasSubstr("warning: set vulnerability_alerts_enabled to true because "
                                        "automated_security_fixes_enabled requires vulnerability alerts\n"));
  EXPECT_THAT(project.ReadFile(".vestak.yml"), HasSubstr("vulnerability_alerts_enabled: true"));
  // The settings rows come first; the licence leads the file rows, then
  // the configuration.
  const auto& items = out.value.Report.Items;
  // Finds where the settings rows end, so the test doesn't depend on how many of them the run
  // reports.
  auto firstFile = std::find_if(items.begin(), items.end(), [](const output::Item& i) { return i.Domain == "Files"; });
  ASSERT_NE(firstFile, items.end());
  EXPECT_EQ(firstFile->Name, "LICENSE");
  // Guards the dereference below: if the licence were the last row, `firstFile + 1` would be the
  // end iterator.
  ASSERT_NE(firstFile + 1, items.end());
  const output::Item& first = *(firstFile + 1);
  EXPECT_EQ(first.Name, ".vestak.yml");
  EXPECT_EQ(first.Outcome, "applied");
  EXPECT_EQ(first.Action, "update");
  EXPECT_THAT(out.value.PlainText, HasSubstr("updated:"));
}

// The counterpart of the apply test: the same repair shows up as an `alteration` row with the
// `would update:` wording, and the row stands last instead of right after the licence.
TEST_F(ExecuteTest, PreviewOfARepairedConfigLeavesTheFileAndReportsItLast) {
  withRemote();
  config::Config cfg = load(kRepairedConfig);
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModePreview);
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_EQ(project.ReadFile(".vestak.yml"), kRepairedConfig);
  // `back()` on an empty vector is undefined, so an empty report has to stop the test here.
  ASSERT_FALSE(out.value.Report.Items.empty());
  const output::Item& last = out.value.Report.Items.back();
  EXPECT_EQ(last.Name, ".vestak.yml");
  EXPECT_EQ(last.Outcome, "alteration");
  EXPECT_THAT(out.value.PlainText, HasSubstr("would update:"));
  // The repair stays in memory for the caller.
  EXPECT_EQ(cfg.Repository->VulnerabilityAlertsEnabled, std::optional<bool>(true));
}

// Compares the file byte for byte, so a rewrite that only changed the formatting would fail as
// well.
TEST_F(ExecuteTest, AnUnchangedConfigGivesNoConfigRow) {
  withRemote();
  config::Config cfg = load(kUnchangedConfig);
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModeApply);
  ASSERT_FALSE(out.err) << out.err.Message();
  for (const output::Item& item : out.value.Report.Items) EXPECT_NE(item.Name, ".vestak.yml");
  EXPECT_EQ(project.ReadFile(".vestak.yml"), kUnchangedConfig);
}

// The option is refused before the first stage: the only event is the failure, without a `config`
// start, and the server sees no request. That is why no remote is set up. The report still names
// its command, though it has no rows.
TEST_F(ExecuteTest, AdoptWikiIsRefusedInAPreview) {
  config::Config cfg = load(kUnchangedConfig);
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModePreview, /*adoptWiki=*/true);
  ASSERT_TRUE(out.err);
  EXPECT_EQ(out.err.Message(), "--adopt-wiki is only supported by alter");
  EXPECT_THAT(events, ElementsAre(Event{"execution", "Vestak failed", "error"}));
  EXPECT_EQ(failure.Message(), out.err.Message());
  EXPECT_EQ(out.value.Report.Command, "baste");
  EXPECT_TRUE(out.value.Report.Items.empty());
  EXPECT_TRUE(server.Log().empty());
}

// In apply mode the option is accepted even when the configuration declares no wiki.
TEST_F(ExecuteTest, AdoptWikiChangesNothingInApply) {
  withRemote();
  config::Config cfg = load(kUnchangedConfig);
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModeApply, /*adoptWiki=*/true);
  EXPECT_FALSE(out.err) << out.err.Message();
}

// A failed stage never gets its `complete` event. The error comes under the ID `execution`, so the
// four events are the start and end of `config`, the start of `auth` and the failure.
TEST_F(ExecuteTest, ARefusedLoginEndsTheRunInTheAuthStage) {
  withRemote();
  server.Script("GET", "/user", {{401, {}, R"({"message":"Bad credentials"})"}});
  expect_no_violations = false;
  config::Config cfg = load(kUnchangedConfig);
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModeApply);
  ASSERT_TRUE(out.err);
  EXPECT_THAT(out.err.Message(), HasSubstr("verifying GitHub authentication: HTTP 401"));
  // Stops the test before the indexing below could read past the end; the exact count follows once
  // the entries are compared.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[2], (Event{"auth", "Verifying GitHub authentication", "start"}));
  EXPECT_EQ(events[3], (Event{"execution", "Vestak failed", "error"}));
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(out.value.Report.Command, "alter");
  // The repository context is filled in although the login failed, so the partial report can still
  // say which repository was meant.
  EXPECT_EQ(out.value.Report.Context, "octo/hello");
}

// Declares settings and one label but no variables. The exact comparison of the warnings shows
// that each of the two declared kinds prints its notice once, in stage order, and that nothing
// else writes a warning.
TEST_F(ExecuteTest, WithoutARemoteTheLoginIsStillReadAndStagesPrintTheNotice) {
  config::Config cfg = load(
      "license: MIT\nrepository:\n  has_issues: true\nlabels:\n  - name: bug\n    color: d73a4a\n"
      "    description: Something is broken\nswatches:\n  - path: .vestak.yml\n    alteration: never\n");
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModePreview);
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_EQ(out.value.Report.Context, "");
  EXPECT_EQ(server.Requests("GET", "/user").size(), 1u);
  EXPECT_EQ(warnings.str(),
            "No GitHub repository context found. Repository settings will be applied once a remote is configured.\n"
            "No GitHub repository context found. Labels will be applied once a remote is configured.\n");
}

// `load` accepts this ruleset; the missing `bypass_actors` is found by the run's own `config`
// stage. That stage comes before `auth`, so the server log stays empty.
TEST_F(ExecuteTest, AConfigErrorEndsTheRunBeforeAnyRequest) {
  config::Config cfg = load(
      "license: MIT\nruleset:\n  enforcement: active\nswatches:\n  - path: .vestak.yml\n    alteration: never\n");
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModeApply);
  ASSERT_TRUE(out.err);
  EXPECT_EQ(out.err.Message(), "ruleset requires bypass_actors");
  EXPECT_THAT(events, ElementsAre(Event{"config", "Preparing configuration", "start"},
                                  Event{"execution", "Vestak failed", "error"}));
  EXPECT_TRUE(server.Log().empty());
}

TEST_F(ExecuteTest, ACloseErrorOfTheGithubTrackerIsJoinedToTheRun) {
  withRemote();
  config::Config cfg = load(kUnchangedConfig);
  executeHooks hooks;
  // Stands in for the real closing and fails each time, first after a run that succeeded and then
  // after one that failed.
  hooks.closeParent = [](dependabot::dependabotParentCreation*) {
    return Error::New("closing .github: bad descriptor");
  };
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModePreview, false, hooks);
  ASSERT_TRUE(out.err);
  EXPECT_EQ(out.err.Message(), "closing .github: bad descriptor");
  // The run itself completed: its report is whole and no failure event was sent.
  EXPECT_EQ(events.back(), (Event{"complete", "Complete", "complete"}));
  // The run's own next step and the note on the new owned Nix files.
  ASSERT_EQ(out.value.Report.Guidance.size(), 2u);

  events.clear();
  server.Script("GET", "/user", {{401, {}, R"({"message":"Bad credentials"})"}});
  expect_no_violations = false;
  // With two errors the run's own comes first and the closing error follows on a new line, so the
  // cause isn't hidden by the clean-up.
  ExecuteOutcome failed = run(cfg, stage::ApplyMode::ModePreview, false, hooks);
  EXPECT_EQ(failed.err.Message(),
            "verifying GitHub authentication: HTTP 401: Bad credentials (" + server.api_root() +
                "user)\nclosing .github: bad descriptor");
}

TEST_F(ExecuteTest, ADeclaredWikiChecksTheFileStagesBeforeTheWikiPreflight) {
  withRemote();
  // A regular file where a swatch needs a directory stops the run in the
  // wiki preflight, before any later stage, and writes nothing.
  project.WriteFile(".github", "not a directory\n");
  // The swatch `.github/FUNDING.yml` needs `.github` as a directory, but a regular file has that
  // name. With `has_wiki: true` this is found as early as the wiki preflight.
  config::Config cfg = load(
      "license: MIT\nrepository:\n  has_wiki: true\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
      "  - path: .github/FUNDING.yml\n    alteration: always\n");
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModeApply);
  ASSERT_TRUE(out.err);
  // The index `size() - 2` is unsigned and would wrap around with fewer than two events.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], (Event{"wiki-preflight", "Updating wiki readiness", "start"}));
  EXPECT_EQ(events.back(), (Event{"execution", "Vestak failed", "error"}));
  EXPECT_TRUE(out.value.Report.Items.empty());
  EXPECT_EQ(project.ReadFile(".github"), "not a directory\n");

  // Without has_wiki the same project fails later, when the retired
  // workflows are looked for below `.github`.
  events.clear();
  // Loading again replaces `.vestak.yml`, while the regular file `.github` stays from the first
  // half. Only `has_wiki` differs between the two configurations, so the later stopping point
  // comes from that setting.
  config::Config plain = load(
      "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
      "  - path: .github/FUNDING.yml\n    alteration: always\n");
  ExecuteOutcome later = run(plain, stage::ApplyMode::ModeApply);
  ASSERT_TRUE(later.err);
  EXPECT_EQ(events[events.size() - 2], (Event{"retired-workflows", "Updating retired workflows", "start"}));
  EXPECT_EQ(later.err.Message(), "retired workflow parent \".github\" is not a directory");
}

// `SUPPORT.md` is a swatch that a full run would write in its last stages. Refusing the settings
// read shows that the run doesn't skip a failed stage and go on: the file must not exist
// afterwards.
TEST_F(ExecuteTest, AFailingSettingsStageStopsTheRunBeforeTheFileStages) {
  withRemote();
  refuseRead("/repos/octo/hello");
  config::Config cfg = load(
      "license: MIT\nrepository:\n  has_issues: true\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
      "  - path: SUPPORT.md\n    alteration: always\n");
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModeApply);
  ASSERT_TRUE(out.err);
  EXPECT_THAT(out.err.Message(), StartsWith("fetching repo settings: HTTP 403"));
  ASSERT_GE(events.size(), 3u);
  // Counts from the end, so the test checks the last finished stage, the one that failed and the
  // failure event without repeating the whole sequence.
  EXPECT_EQ(events[events.size() - 3], (Event{"retired-workflows", "Retired workflows updated", "complete"}));
  EXPECT_EQ(events[events.size() - 2], (Event{"repository", "Applying GitHub settings", "start"}));
  EXPECT_EQ(events.back(), (Event{"execution", "Vestak failed", "error"}));
  EXPECT_EQ(failure.Message(), out.err.Message());
  // The partial report stops where the run did: no file rows, no files.
  EXPECT_EQ(out.value.Report.Command, "alter");
  EXPECT_EQ(out.value.Report.Context, "octo/hello");
  EXPECT_TRUE(out.value.Report.Items.empty());
  EXPECT_FALSE(project.Exists("SUPPORT.md"));
}

// Settings are read before labels, so refusing only the labels gives a failure with results
// already collected. `has_issues: false` supplies at least one alteration for the partial report
// to keep.
TEST_F(ExecuteTest, AFailedPreviewKeepsItsRowsButNotTheClosingSentence) {
  withRemote();
  refuseRead("/repos/octo/hello/labels");
  config::Config cfg = load(
      "license: MIT\nrepository:\n  has_issues: false\nlabels:\n  - name: bug\n    color: d73a4a\n"
      "    description: Something is broken\nswatches:\n  - path: .vestak.yml\n    alteration: never\n");
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModePreview);
  ASSERT_TRUE(out.err);
  // The settings read before the failure stay in the partial report ...
  EXPECT_GE(out.value.Report.Summary.Alterations, 1);
  // ... but nothing tells the user to go on with `vestak alter`.
  for (const output::Guidance& g : out.value.Report.Guidance) {
    // The closing sentence is the guidance of kind `Fallback`. Looking for the kind instead of the
    // text keeps this check valid if the wording changes.
    EXPECT_NE(g.Kind, output::GuidanceKind::Fallback) << g.Text;
  }

  // The same preview without the failure ends with its closing sentence.
  server.ClearScripts();
  // Runs the same configuration again with the refusal removed, which proves that the sentence was
  // left out because of the failure and not because of this configuration.
  ExecuteOutcome whole = run(cfg, stage::ApplyMode::ModePreview);
  ASSERT_FALSE(whole.err) << whole.err.Message();
  auto closing = std::find_if(whole.value.Report.Guidance.begin(), whole.value.Report.Guidance.end(),
                              [](const output::Guidance& g) { return g.Kind == output::GuidanceKind::Fallback; });
  ASSERT_NE(closing, whole.value.Report.Guidance.end());
  EXPECT_EQ(closing->Text, "Review the preview, then run `vestak alter`.");
}

// Text made only of spaces and line breaks adds nothing to either output. Otherwise the two
// differ: the guidance entry is trimmed, while the plain text takes the input as it is. `"\nFirst
// step\n"` followed by `"First step"` gives two entries with the same text, numbered 1 and 2, and
// the plain text `"\nFirst step\nFirst step"`. Repeated texts aren't merged.
TEST(AppendGuidance, NumbersEntriesAndSkipsBlankTexts) {
  stage::ExecuteResult result;
  stage::appendGuidance(result, " \n\n ", output::GuidanceKind::Step);
  EXPECT_TRUE(result.Report.Guidance.empty());
  EXPECT_EQ(result.PlainText, "");
  stage::appendGuidance(result, "\nFirst step\n", output::GuidanceKind::Step);
  stage::appendGuidance(result, "First step", output::GuidanceKind::Note);
  ASSERT_EQ(result.Report.Guidance.size(), 2u);
  EXPECT_EQ(result.Report.Guidance[0].Order, 1);
  EXPECT_EQ(result.Report.Guidance[0].Text, "First step");
  EXPECT_EQ(result.Report.Guidance[1].Order, 2);
  EXPECT_EQ(result.Report.Guidance[1].Kind, output::GuidanceKind::Note);
  EXPECT_EQ(result.PlainText, "\nFirst step\nFirst step");
}

TEST_F(ExecuteTest, ADependabotFileThatAppearsDuringPublicationIsKeptAndReported) {
  withRemote();
  config::Config cfg = load(
      "license: none\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
      "  - path: .github/dependabot.yml\n    alteration: always\n");
  executeHooks hooks;
  // Creates the file after the run has planned a new one but before the rename puts it in place.
  // Returning an empty `Error` lets the publication go on, so the conflict has to be noticed by
  // the publication itself and not by the hook.
  hooks.dependabotWrite.beforeRename = [&](std::string_view) {
    project.WriteFile(".github/dependabot.yml", "theirs\n");
    return Error();
  };
  ExecuteOutcome out = run(cfg, stage::ApplyMode::ModeApply, false, hooks);
  EXPECT_EQ(out.err.Message(), "dependabot destination \".github/dependabot.yml\" conflicts: the destination "
                               "appeared during protected creation");
  EXPECT_EQ(project.ReadFile(".github/dependabot.yml"), "theirs\n");
  const auto& items = out.value.Report.Items;
  auto row = std::find_if(items.begin(), items.end(),
                          [](const output::Item& i) { return i.Name == ".github/dependabot.yml"; });
  // The run ends with an error, yet the report still has a row for the file, with the same reason
  // as the error message, so the user can see which file needs attention.
  ASSERT_NE(row, items.end());
  EXPECT_EQ(row->Outcome, "needs attention");
  EXPECT_EQ(row->Reason, "the destination appeared during protected creation");
}

// Covers a command at the end of a line, in the middle of a sentence and before a full stop, which
// stays outside the backticks. The inner line break is kept and the last one trimmed, so two lines
// passed in one call stay a single entry.
TEST(AppendGuidance, PutsCommandWordsInBackticks) {
  stage::ExecuteResult result;
  stage::appendGuidance(result,
                        "1. Run: vestak alter\nRun vestak baste again. When the wiki checks pass, run vestak alter.\n",
                        output::GuidanceKind::Step);
  ASSERT_EQ(result.Report.Guidance.size(), 1u);
  EXPECT_EQ(result.Report.Guidance[0].Text,
            "1. Run: `vestak alter`\nRun `vestak baste` again. When the wiki checks pass, run `vestak alter`.");
}

}  // namespace
}  // namespace vestak::alter
