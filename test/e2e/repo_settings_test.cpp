// The general repository settings of `vestak baste` and `vestak alter`, run
// as a user runs them against the stand-in GitHub server, whose model keeps
// what a run wrote for the next one.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/repo_settings_model.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_run.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

// No vulnerability_alerts_enabled: declared true, it is sent again on every
// applying run (see SecuritySwitchesStayOnAndAlertsAreReapplied), and a
// second alter would not be silent.
const char* kConfig =
    "license: MIT\n"
    "repository:\n"
    "  description: Demo project\n"
    "  has_wiki: false\n"
    "  has_issues: true\n"
    "  topics: [b, a]\n"
    "  default_workflow_permissions: write\n"
    "swatches: []\n";

// Each test starts from the same configuration and a server that already holds the declared topics
// in the other order.
class RepoSettingsE2ETest : public testsupport::StandinRunTest {
 protected:
  void SetUp() override {
    StandinCloneTest::SetUp();
    // A failed ASSERT in the parent's SetUp returns only from that function. Without this check
    // the lines below would use a clone or server that was never made ready.
    if (HasFatalFailure()) return;
    repo.WriteFile(".vestak.yml", kConfig);
    // Declared as [b, a] but live as [a, b], so the tests can tell a comparison of sets from one
    // of lists.
    server.WithModel([](standin::RepoModel& m) { m.repository["topics"] = {"a", "b"}; });
  }
};

TEST_F(RepoSettingsE2ETest, BasteListsWhatDiffersAndWritesNothing) {
  RunOutput r = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The padding between the category and the item is part of the expected text, so a change of the
  // column width has to be made here too.
  EXPECT_THAT(r.out, HasSubstr("would set:                           repository.description = Demo project\n"));
  EXPECT_THAT(r.out, HasSubstr("would set:                           repository.has_wiki = false\n"));
  EXPECT_THAT(r.out, HasSubstr("would set:                           repository.default_workflow_permissions = write\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("would set:                           repository.topics")))
      << "topics [b, a] equal the live [a, b]";
  EXPECT_THAT(r.out, Not(HasSubstr("would set:                           repository.has_issues")));
  // The row quotes the topics in the declared order, not in the order the server holds.
  EXPECT_THAT(r.out, HasSubstr("no change:                           repository.topics (already b, a)\n"));
  EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(RepoSettingsE2ETest, AlterWritesChangedKeysOnceAndThenNothing) {
  RunOutput r = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("set:                                 repository.description = Demo project\n"));
  EXPECT_THAT(r.out, HasSubstr("set:                                 repository.has_wiki = false\n"));
  EXPECT_THAT(r.out, HasSubstr("set:                                 repository.default_workflow_permissions = write\n"));
  EXPECT_THAT(r.out, HasSubstr("no change:                           repository.topics (already b, a)\n"));
  // The PATCH carries just the two keys that differ; has_issues and topics already match and stay
  // out. The workflow permission has an address of its own, and its body also holds the approval
  // flag, which the configuration does not declare.
  EXPECT_THAT(writes(),
              ElementsAre("PATCH /repos/octo/hello {\"description\":\"Demo project\",\"has_wiki\":false}",
                          "PUT /repos/octo/hello/actions/permissions/workflow "
                          "{\"can_approve_pull_request_reviews\":false,\"default_workflow_permissions\":\"write\"}"));
  EXPECT_EQ(server.Requests("PATCH", "/repos/octo/hello").size(), 1u);

  // The model keeps what was written while the log is emptied, so the next run meets its own
  // results and a clean record.
  server.ClearLog();
  // Run without --format plain, because the summary with its counts is looked for in the default
  // report.
  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(writes(), IsEmpty());
  // The five settings and the six owned fragments written the first time.
  EXPECT_THAT(again.out, HasSubstr("11 unchanged"));
  EXPECT_THAT(again.out, Not(HasSubstr("applied")));
}

TEST_F(RepoSettingsE2ETest, SecuritySwitchesStayOnAndAlertsAreReapplied) {
  // Replaces the fixture's configuration, so these three switches are the only repository settings
  // in play.
  repo.WriteFile(".vestak.yml",
                 "license: MIT\n"
                 "repository:\n"
                 "  private_vulnerability_reporting_enabled: true\n"
                 "  vulnerability_alerts_enabled: true\n"
                 "  automated_security_fixes_enabled: true\n"
                 "swatches: []\n");
  RunOutput r = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The entries end in a space because the body follows the path there and these requests have
  // none.
  EXPECT_THAT(writes(), ElementsAre("PUT /repos/octo/hello/private-vulnerability-reporting ",
                                    "PUT /repos/octo/hello/vulnerability-alerts ",
                                    "PUT /repos/octo/hello/automated-security-fixes "));
  server.ClearLog();
  RunOutput again = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  // These two switches are recognised as already on in the second run and cause no request, unlike
  // the alerts.
  EXPECT_THAT(again.out, HasSubstr("repository.automated_security_fixes_enabled (already true)"));
  EXPECT_THAT(again.out, HasSubstr("repository.private_vulnerability_reporting_enabled (already true)"));
  EXPECT_THAT(again.out, HasSubstr("set:                                 repository.vulnerability_alerts_enabled = true "
                                   "(reapply enable request for Dependency Graph)\n"));
  EXPECT_THAT(writes(), ElementsAre("PUT /repos/octo/hello/vulnerability-alerts "))
      << "the enable request for the Dependency Graph goes out on every applying run; the switches take no body";

  // A preview shows the same row and sends nothing.
  server.ClearLog();
  RunOutput preview = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(preview.out, HasSubstr("would set:                           repository.vulnerability_alerts_enabled = "
                                     "true (reapply enable request for Dependency Graph)\n"));
  EXPECT_THAT(writes(), IsEmpty());
}

// The refusal hits one address only. The other settings are still written, and the run ends with
// 0.
TEST_F(RepoSettingsE2ETest, RefusedWorkflowWriteIsASkipRowAndNoFailure) {
  server.Script("PUT", "/repos/octo/hello/actions/permissions/workflow",
                {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  RunOutput r = vestak({"--format", "plain", "alter"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The row names the refused operation rather than the setting, and reads "would skip" although
  // this is an applying run.
  EXPECT_THAT(r.out, HasSubstr("would skip (insufficient scope: token missing required scope): set workflow permissions\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("repository.default_workflow_permissions = write")))
      << "the refused write's row is not reported as applied";
  EXPECT_THAT(r.out, HasSubstr("repository.description = Demo project"));

  // The scripted refusal still holds for this second run. The remaining settings were applied by
  // the first, so the refused write is the one item left that needs attention.
  RunOutput rich = vestak({"alter"});
  EXPECT_EQ(rich.status, 0) << rich.err;
  EXPECT_THAT(rich.out, HasSubstr("set workflow permissions"));
  EXPECT_THAT(rich.out, HasSubstr("1 need attention"));
}

// Here the read is refused, so vestak has no live value to compare with. Only the key that comes
// from this address is skipped, and its row names it without the "repository." prefix.
TEST_F(RepoSettingsE2ETest, RefusedWorkflowReadSkipsItsKeysInThePreview) {
  server.Script("GET", "/repos/octo/hello/actions/permissions/workflow",
                {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  RunOutput r = vestak({"--format", "plain", "baste"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("would skip (insufficient scope: token missing required scope): default_workflow_permissions\n"));
  EXPECT_THAT(writes(), IsEmpty());
}

// The general settings are all compared with this one reply. Without it there is nothing to base a
// change on, so the run stops with status 1 before any write, where the narrower refusals above
// only cost a row.
TEST_F(RepoSettingsE2ETest, RefusedRepositoryReadEndsTheRun) {
  server.Script("GET", "/repos/octo/hello", {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  RunOutput r = vestak({"--format", "plain", "alter"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching repo settings: HTTP 403: Resource not accessible by integration"));
  EXPECT_THAT(writes(), IsEmpty());
}

}  // namespace
}  // namespace vestak
