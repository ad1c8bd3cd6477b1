#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/gh/errors.hpp"
#include "internal/platform/writer.hpp"
#include "internal/settings/repo_settings_stage.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "internal/stage/stage_test_fixture.hpp"
#include "test/standin/fixture.hpp"
#include "test/standin/repo_settings_model.hpp"

namespace vestak::settings {
namespace {

using model::RepositorySettings;
using standin::Response;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The effect of this answer depends on the request it meets: on the workflow or alerts endpoints
// it gives skip rows, but on the main repository read it fails the whole stage.
const Response kForbidden{403, {}, R"({"message":"Resource not accessible by integration"})"};

/// Field and category of every row, as "field=category".
std::vector<std::string> shape(const std::vector<stage::RepoSettingResult>& rows) {
  // Rows for refused writes have an empty Field, so the operation's text stands in for it, as in
  // "set workflow permissions=would skip (insufficient scope)".
  std::vector<std::string> out;
  for (const auto& r : rows)
    out.push_back((r.Field.empty() ? r.Operation.String() : r.Field) + "=" + std::string(stage::word(r.Category)));
  return out;
}

class RepoSettingsStageTest : public stage::StandinStageTest {
 protected:
  void SetUp() override {
    stage::StandinStageTest::SetUp();
    // Set after the base SetUp has run, so the stage's notices and warnings end up in a string the
    // tests can compare.
    target.Stderr = &warnings;
  }

  stage::RowsResult<stage::RepoSettingResult> run(stage::ApplyMode mode) {
    return ProcessRepoSettings(&cfg, mode, target);
  }

  // Every logged request other than a GET, in the order sent, as method, path and body. Including
  // the body lets a test prove that an unchanged key was left out of the payload.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const auto& r : server.Log()) {
      if (r.method != "GET") out.push_back(r.method + " " + r.api_path + " " + r.body);
    }
    return out;
  }

  // Creates the section on first use, so merely calling this changes the outcome: without a
  // section the stage returns before it looks at the target.
  RepositorySettings& repo() {
    if (!cfg.Repository) cfg.Repository.emplace();
    return *cfg.Repository;
  }

  config::Config cfg;
  platform::StringWriter warnings;
};

// The missing section is checked before the repository context and before the first read, hence
// neither a notice nor a request even in apply mode.
TEST_F(RepoSettingsStageTest, NoSectionNoRowsNoRequest) {
  auto r = run(stage::ApplyMode::ModeApply);
  EXPECT_FALSE(r.err);
  EXPECT_THAT(r.value, IsEmpty());
  EXPECT_THAT(server.Log(), IsEmpty());
  EXPECT_EQ(warnings.str(), "");
}

// With a section declared but no repository found, the stage prints the notice and returns an
// empty result that is not an error, still before any request.
TEST_F(RepoSettingsStageTest, NoRepositoryContextPrintsTheNotice) {
  repo().HasIssues = true;
  target.Found = false;
  auto r = run(stage::ApplyMode::ModeApply);
  EXPECT_FALSE(r.err);
  EXPECT_THAT(r.value, IsEmpty());
  EXPECT_EQ(warnings.str(),
            "No GitHub repository context found. Repository settings will be applied once a remote is configured.\n");
  EXPECT_THAT(server.Log(), IsEmpty());
}

// Covers each kind of key in one preview: text, flag and list. It also fixes the special case of
// alerts that are already on, where Value and Before are both "true" yet the row says "would set".
TEST_F(RepoSettingsStageTest, ComparesEveryDeclaredKeyInRecordOrder) {
  server.WithModel([](standin::RepoModel& m) {
    m.repository["topics"] = {"a", "b"};
    m.settings = standin::DefaultRepoSettingsState();
    m.settings["vulnerability_alerts"] = true;
  });
  // Topics are assigned first but come out fourth, which shows that rows follow the record and not
  // the order of assignment. The live list holds the same two names in the other order.
  repo().Topics = std::vector<std::string>{"b", "a"};
  repo().HasIssues = true;
  repo().Description = "New words";
  repo().VulnerabilityAlertsEnabled = true;
  repo().DefaultWorkflowPermissions = "read";
  repo().SecretScanning = "enabled";
  auto r = run(stage::ApplyMode::ModePreview);
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_THAT(shape(r.value),
              ElementsAre("description=would set", "has_issues=no change", "vulnerability_alerts_enabled=would set",
                          "topics=no change", "default_workflow_permissions=no change", "secret_scanning=would set"));
  const stage::RepoSettingResult& description = r.value[0];
  EXPECT_EQ(description.Value, "New words");
  EXPECT_EQ(description.Before, "");
  EXPECT_EQ(r.value[1].Value, "true");
  EXPECT_EQ(r.value[1].Before, "true");
  EXPECT_EQ(r.value[2].Annotation, "reapply enable request for Dependency Graph");
  EXPECT_EQ(r.value[2].Value, "true");
  EXPECT_EQ(r.value[2].Before, "true");
  const stage::RepoSettingResult& topics = r.value[3];
  EXPECT_EQ(topics.Value, "b, a");
  EXPECT_EQ(topics.Before, "b, a") << "an equal set repeats the declared order";
  EXPECT_THAT(topics.AfterItems, ElementsAre("b", "a"));
  EXPECT_THAT(topics.BeforeItems, ElementsAre("b", "a"));
  EXPECT_EQ(r.value[5].Before, "disabled");
  EXPECT_THAT(writes(), IsEmpty()) << "a preview never writes";
}

// An empty declared list is a declared value, distinct from an absent one: it still gets a row and
// asks for the live topics to be removed.
TEST_F(RepoSettingsStageTest, EmptyTopicsAgainstLiveTopics) {
  server.WithModel([](standin::RepoModel& m) { m.repository["topics"] = {"a", "b"}; });
  RepositorySettings declared;
  declared.Topics = std::vector<std::string>{};
  RepositorySettings live;
  live.Topics = std::vector<std::string>{"a", "b"};
  auto rows = compareSettings(declared, live);
  ASSERT_THAT(shape(rows), ElementsAre("topics=would set"));
  EXPECT_EQ(rows[0].Value, "");
  EXPECT_EQ(rows[0].Before, "a, b");
  EXPECT_THAT(rows[0].BeforeItems, ElementsAre("a", "b"));
  EXPECT_THAT(rows[0].AfterItems, IsEmpty());

  // With the live list absent, the row is still "would set" although both sides print as empty,
  // because unknown is not treated as equal to empty.
  live.Topics.reset();
  rows = compareSettings(declared, live);
  ASSERT_THAT(shape(rows), ElementsAre("topics=would set"));
  EXPECT_EQ(rows[0].Before, "");
  EXPECT_THAT(rows[0].BeforeItems, IsEmpty());
}

// Three cases in turn: an inferred homepage with Pages on gives no row, a homepage of the user's
// own gives one, and so does the inferred homepage once Pages is off.
TEST_F(RepoSettingsStageTest, InferredHomepageIsLeftToPagesWhenPagesIsOn) {
  cfg.Pages.emplace();
  cfg.Pages->Enabled = true;
  repo().Homepage = "https://octo.example.org";
  cfg.InferredHomepage = "https://octo.example.org";
  auto r = run(stage::ApplyMode::ModePreview);
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_THAT(r.value, IsEmpty());
  EXPECT_EQ(cfg.Repository->Homepage, "https://octo.example.org") << "the loaded configuration is not changed";

  // InferredHomepage keeps its earlier value, so the differing text alone makes this homepage
  // count as declared.
  repo().Homepage = "https://mine.example";
  r = run(stage::ApplyMode::ModePreview);
  EXPECT_THAT(shape(r.value), ElementsAre("homepage=would set"));

  cfg.Pages->Enabled = false;
  repo().Homepage = "https://octo.example.org";
  r = run(stage::ApplyMode::ModePreview);
  EXPECT_THAT(shape(r.value), ElementsAre("homepage=would set")) << "without Pages the homepage is this stage's";
}

// One endpoint serves both workflow keys, so a single refusal takes out two rows. They move behind
// topics, which comes later in the record, and keep their own order there.
TEST_F(RepoSettingsStageTest, RefusedWorkflowReadMovesBothKeysToTheEnd) {
  server.Script("GET", "/repos/octo/hello/actions/permissions/workflow", {kForbidden});
  repo().DefaultWorkflowPermissions = "read";
  repo().CanApprovePullRequestReviews = false;
  repo().Topics = std::vector<std::string>{"x"};
  auto r = run(stage::ApplyMode::ModeApply);
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_THAT(shape(r.value),
              ElementsAre("topics=would set", "default_workflow_permissions=would skip (insufficient scope)",
                          "can_approve_pull_request_reviews=would skip (insufficient scope)"));
  EXPECT_EQ(r.value[1].Annotation, "token missing required scope");
  EXPECT_EQ(r.value[1].Section, "");
  // The refusal does not hold back the rest: topics is still written, and it is the only write.
  EXPECT_THAT(writes(), ElementsAre("PUT /repos/octo/hello/topics {\"names\":[\"x\"]}"))
      << "refused keys are not written";
}

// The fixes can be read and are off on the server, so declaring them true would need a write. With
// the alerts unknown that write is skipped as well, while has_issues keeps its ordinary row.
TEST_F(RepoSettingsStageTest, RefusedAlertsReadAlsoSkipsFixesThatNeedThem) {
  server.Script("GET", "/repos/octo/hello/vulnerability-alerts", {kForbidden});
  repo().VulnerabilityAlertsEnabled = true;
  repo().AutomatedSecurityFixesEnabled = true;
  repo().HasIssues = true;
  auto r = run(stage::ApplyMode::ModePreview);
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_THAT(shape(r.value),
              ElementsAre("has_issues=no change", "vulnerability_alerts_enabled=would skip (insufficient scope)",
                          "automated_security_fixes_enabled=would skip (insufficient scope)"));
  EXPECT_EQ(warnings.str(), "") << "the live alerts are unknown, so there is nothing to warn about";
}

// The opposite dependency: the fixes could not be read, so switching off alerts that are on is
// skipped too. The row of the refused key comes first, then the one that depends on it.
TEST_F(RepoSettingsStageTest, RefusedFixesReadAlsoSkipsAlertsOff) {
  RepositorySettings declared;
  declared.VulnerabilityAlertsEnabled = false;
  declared.AutomatedSecurityFixesEnabled = false;
  // The live fixes stay unset, as they would after a refused read.
  RepositorySettings live;
  live.VulnerabilityAlertsEnabled = true;
  auto warning = std::make_shared<gh::ErrInsufficientScope>();
  warning->status_code = 403;
  warning->operation = gh::Op(gh::OperationKind::kFetchAutomatedSecurityFixes);
  // The second warning carries no scope error, so it must leave the rows as they are.
  auto rows =
      readWarningsToResults(compareSettings(declared, live), {Error(warning), Error::New("other")}, declared, live);
  EXPECT_THAT(shape(rows), ElementsAre("automated_security_fixes_enabled=would skip (insufficient scope)",
                                       "vulnerability_alerts_enabled=would skip (insufficient scope)"));
  // The scope error is found through the added context, so wrapping a warning does not lose its
  // operation kind.
  EXPECT_EQ(warningOperation(Error::Wrap("context: ", Error(warning))), 11);
  EXPECT_EQ(warningOperation(Error::New("other")), 0);
}

// Alerts are not declared at all here, which counts the same as declaring them off. The warning
// goes to the error stream only; the run itself still succeeds.
TEST_F(RepoSettingsStageTest, WarnsWhenFixesAreDeclaredAndAlertsAreOffOnGitHub) {
  repo().AutomatedSecurityFixesEnabled = true;
  auto r = run(stage::ApplyMode::ModePreview);
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_EQ(warnings.str(),
            "warning: automated_security_fixes_enabled is true but vulnerability alerts are disabled on GitHub; enable "
            "vulnerability_alerts_enabled first\n");
}

// The server still reports the wiki as off, so without the target's flag this run would send a
// PATCH for has_wiki.
TEST_F(RepoSettingsStageTest, WikiSwitchedOnEarlierCountsAsOn) {
  server.WithModel([](standin::RepoModel& m) { m.repository["has_wiki"] = false; });
  repo().HasWiki = true;
  target.WikiEnabledViaAPI = true;
  auto r = run(stage::ApplyMode::ModeApply);
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_THAT(shape(r.value), ElementsAre("has_wiki=no change"));
  EXPECT_THAT(writes(), IsEmpty());
}

// Description, wiki and push protection share one PATCH, while workflow permissions and topics
// each have their own PUT. The workflow body also carries the undeclared
// can_approve_pull_request_reviews as false. has_issues already matches and appears in no body.
TEST_F(RepoSettingsStageTest, ApplyWritesOnlyChangedKeysAndThenNothing) {
  repo().Description = "Fresh";
  repo().HasIssues = true;  // live true already
  repo().HasWiki = false;   // live true
  repo().SecretScanningPushProtection = "enabled";
  repo().Topics = std::vector<std::string>{"cli", "tool"};
  repo().DefaultWorkflowPermissions = "write";
  auto r = run(stage::ApplyMode::ModeApply);
  ASSERT_FALSE(r.err) << r.err.Message();
  EXPECT_THAT(shape(r.value),
              ElementsAre("description=would set", "has_wiki=would set", "has_issues=no change", "topics=would set",
                          "default_workflow_permissions=would set", "secret_scanning_push_protection=would set"));
  EXPECT_THAT(writes(),
              ElementsAre("PATCH /repos/octo/hello "
                          "{\"description\":\"Fresh\",\"has_wiki\":false,\"security_and_analysis\":{\"secret_scanning_"
                          "push_protection\":{\"status\":\"enabled\"}}}",
                          "PUT /repos/octo/hello/actions/permissions/workflow "
                          "{\"can_approve_pull_request_reviews\":false,\"default_workflow_permissions\":\"write\"}",
                          "PUT /repos/octo/hello/topics {\"names\":[\"cli\",\"tool\"]}"));

  // Without this, writes() would still return the three requests of the first run. The second run
  // reads back what the first one stored and so finds nothing to change.
  server.ClearLog();
  r = run(stage::ApplyMode::ModeApply);
  ASSERT_FALSE(r.err) << r.err.Message();
  for (const auto& row : r.value) EXPECT_EQ(row.Category, "no change") << row.Field;
  EXPECT_THAT(writes(), IsEmpty());
}

// Only the PUT is refused, so the read succeeds and the comparison gives a normal "would set" row.
// That row stays, and the refusal is reported in an extra row at the end.
TEST_F(RepoSettingsStageTest, RefusedWriteAddsASkipRowNamedByItsOperation) {
  server.Script("PUT", "/repos/octo/hello/actions/permissions/workflow", {kForbidden});
  repo().DefaultWorkflowPermissions = "write";
  repo().HasWiki = false;
  auto r = run(stage::ApplyMode::ModeApply);
  ASSERT_FALSE(r.err) << r.err.Message();
  ASSERT_THAT(shape(r.value), ElementsAre("has_wiki=would set", "default_workflow_permissions=would set",
                                         "set workflow permissions=would skip (insufficient scope)"));
  const stage::RepoSettingResult& skip = r.value[2];
  EXPECT_EQ(skip.Field, "");
  EXPECT_EQ(skip.Section, "");
  EXPECT_EQ(skip.Operation, gh::Op(gh::OperationKind::kSetWorkflowPermissions));
  EXPECT_EQ(skip.Annotation, "token missing required scope");
}

// A failed read and a failed write both return an error whose text starts with the step that
// failed, and no rows.
TEST_F(RepoSettingsStageTest, FailuresEndTheStageWithoutRows) {
  repo().HasWiki = false;
  server.Script("GET", "/repos/octo/hello", {kForbidden});
  auto r = run(stage::ApplyMode::ModePreview);
  ASSERT_TRUE(r.err);
  EXPECT_THAT(r.err.Message(), ::testing::StartsWith("fetching repo settings: HTTP 403: "));
  EXPECT_THAT(r.value, IsEmpty());

  // The refused GET has to go first, or the second run would end at the read and not reach the
  // PATCH.
  server.ClearScripts();
  server.Script("PATCH", "/repos/octo/hello", {{500, {}, R"({"message":"boom"})"}});
  // The comparison has already produced a has_wiki row by the time the PATCH fails; the stage
  // drops it and returns the error alone.
  r = run(stage::ApplyMode::ModeApply);
  ASSERT_TRUE(r.err);
  EXPECT_THAT(r.err.Message(), ::testing::StartsWith("patching repo settings: HTTP 500: boom"));
  EXPECT_THAT(r.value, IsEmpty());
}

}  // namespace
}  // namespace vestak::settings
