// Code scanning, code quality and immutable releases in `vestak baste` and
// `vestak alter`, run as a user runs them against the stand-in GitHub server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/setups_model.hpp"
#include "test/support/standin_run.hpp"

namespace vestak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

const char* kSetups =
    "immutable_releases:\n  enabled: true\n"
    "code_scanning:\n  state: configured\n  query_suite: extended\n  languages: [go, actions]\n"
    "code_quality:\n  state: configured\n  languages: [go]\n";

using SetupsE2ETest = testsupport::StandinRunTest;

TEST_F(SetupsE2ETest, AlterWritesTheChangedKeysOnceAndThenNothing) {
  server.WithModel([](standin::RepoModel& m) {
    m.settings = standin::DefaultRepoSettingsState();
    m.settings.update(standin::DefaultSetupsState());
    // The model holds actions before go while the config lists go first. The "already" row below
    // therefore shows that languages are compared without regard to order.
    m.settings["code_scanning_setup"]["languages"] = {"actions", "go"};
  });
  RunOutput preview = plain("baste", kSetups);
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(rows(preview), HasSubstr("immutable_releases.enabled = true"));
  EXPECT_THAT(rows(preview), HasSubstr("code_scanning.languages (already actions, go)"));
  EXPECT_THAT(rows(preview), HasSubstr("code_scanning.query_suite = extended"));
  EXPECT_THAT(writes(), IsEmpty());

  RunOutput r = plain("alter", kSetups);
  ASSERT_EQ(r.status, 0) << r.err;
  // The order of the writes is checked too. An entry is method, path and body, so the PUT without
  // a body ends in a space. Languages are missing from the code scanning body because they already
  // match.
  EXPECT_THAT(writes(),
              ElementsAre("PUT /repos/octo/hello/immutable-releases ",
                          "PATCH /repos/octo/hello/code-scanning/default-setup "
                          "{\"query_suite\":\"extended\",\"state\":\"configured\"}",
                          "PATCH /repos/octo/hello/code-quality/setup {\"languages\":[\"go\"],\"state\":\"configured\"}"))
      << "only the keys that differ are sent; the model answers 202 for a configured setup";

  server.ClearLog();
  RunOutput again = plain("alter", kSetups);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(writes(), IsEmpty());
  EXPECT_THAT(rows(again), HasSubstr("immutable_releases.enabled (already true)"));
}

TEST_F(SetupsE2ETest, BusySetupWriteIsASkipRow) {
  // One refused PATCH carries several keys, and each of them must get its own row with the reason
  // "setup in progress".
  server.Script("PATCH", "/repos/octo/hello/code-scanning/default-setup",
                {{409, {}, R"({"message":"A default setup run is already in progress"})"}});
  RunOutput r = plain("alter", kSetups);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (setup in progress): code_scanning.state\n"));
  EXPECT_THAT(rows(r), HasSubstr("would skip (setup in progress): code_scanning.query_suite\n"));
  EXPECT_THAT(rows(r), HasSubstr("code_quality.state = configured")) << "the next stage still runs";
}

TEST_F(SetupsE2ETest, UnavailableSetupIsASkipRowNeverAFailure) {
  // A 403 and a 404 at the read lead to the same "not available" reason. Neither setup may then be
  // written, which leaves the immutable releases PUT as the sole write.
  server.Script("GET", "/repos/octo/hello/code-quality/setup",
                {{403, {}, R"({"message":"Code quality is not enabled for this repository"})"}});
  server.Script("GET", "/repos/octo/hello/code-scanning/default-setup", {{404, {}, R"({"message":"Not Found"})"}});
  RunOutput r = plain("alter", kSetups);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (not available): code_quality.languages\n"));
  EXPECT_THAT(rows(r), HasSubstr("would skip (not available): code_scanning.state\n"));
  EXPECT_THAT(writes(), ElementsAre("PUT /repos/octo/hello/immutable-releases "));
}

TEST_F(SetupsE2ETest, ImmutableReleasesEnforcedByOwnerAreNeverSwitchedOff) {
  server.WithModel([](standin::RepoModel& m) {
    m.settings = standin::DefaultRepoSettingsState();
    // The config asks for false while the owner enforces true, so the difference must become a
    // skip row instead of a write.
    m.settings["immutable_releases"] = {{"enabled", true}, {"enforced_by_owner", true}};
  });
  RunOutput r = plain("alter", "immutable_releases:\n  enabled: false\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (enforced by owner): immutable_releases.enabled\n"));
  EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(SetupsE2ETest, RefusedImmutableReleasesReadIsASkipRow) {
  // No answer is scripted here. Taking admin away in the model is enough, and the reason becomes
  // "insufficient scope" instead of "not available".
  server.WithModel([](standin::RepoModel& m) { m.repository["permissions"]["admin"] = false; });
  RunOutput r = plain("alter", "immutable_releases:\n  enabled: true\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (insufficient scope): immutable_releases.enabled\n"));
  EXPECT_THAT(writes(), IsEmpty());
}

}  // namespace
}  // namespace vestak
