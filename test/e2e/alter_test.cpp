// `vestak alter` and `vestak baste` run as a user runs them, against the
// stand-in GitHub server over HTTPS, in real git working trees.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::RunOutput;

// Checks whole runs of the program by their exit status, both output streams, the requests the
// server logged and the files left behind. A test first prepares the working tree, mostly with a
// remote and a committed configuration, then runs the binary through vestak() and compares. Runs
// within one test share the tree and the server's log, so request counts add up until ClearLog()
// is called. Because the configuration is committed first, text from treeStatus() means that a run
// changed the tree.
constexpr const char* kConfig =
    "license: MIT\nrepository:\n  has_issues: true\nswatches:\n  - path: .vestak.yml\n    alteration: never\n";
// Asks for automated security fixes but leaves out the vulnerability alerts they require, which
// makes the program repair the configuration. With `alteration: always` on its own entry, alter
// may write the repaired text back.
constexpr const char* kRepairConfig =
    "license: MIT\nrepository:\n  automated_security_fixes_enabled: true\n"
    "swatches:\n  - path: .vestak.yml\n    alteration: always\n";

class AlterTest : public standin::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // A fatal assertion in the base SetUp() returns only from that function, so its failure has to
    // be checked before going on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testsupport::InitGitRepo(repo.path()));
  }

  void withRemote() { ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", server.remote_url())); }

  /// Commits the configuration, so that `git status` shows any later change.
  void commitConfig(const std::string& yaml) {
    repo.WriteFile(".vestak.yml", yaml);
    // CommitAll takes in whatever the test wrote before, such as a LICENSE file, so that it does
    // not show up in treeStatus() later.
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
  }

  // New files are listed one by one even inside new directories, and ignored files are listed too,
  // so a stray file cannot hide behind a directory name or an ignore rule.
  std::string treeStatus() {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all", "--ignored"}).out;
  }

  RunOutput vestak(const std::vector<std::string>& args) {
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), repo.path());
  }

  testsupport::TempDir home;
  testsupport::TempDir repo;
};

TEST_F(AlterTest, BasteAndAlterPrintTheirReports) {
  withRemote();
  repo.WriteFile("LICENSE", "my terms\n");
  commitConfig(kConfig);

  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 0) << baste.err;
  EXPECT_THAT(baste.out, StartsWith("vestak baste - octo/hello\n"));
  // A fresh project has only its owned loaders and core recipes to receive.
  EXPECT_THAT(baste.out, HasSubstr("  just/vestak.just: would copy\n"));
  EXPECT_EQ(treeStatus(), "") << "baste changed the working tree";
  EXPECT_EQ(server.Requests("GET", "/user").size(), 1u);

  RunOutput alter = vestak({"alter"});
  EXPECT_EQ(alter.status, 0) << alter.err;
  EXPECT_THAT(alter.out, StartsWith("vestak alter - octo/hello\n"));
  // The log still holds the login read by baste, so a count of two means that alter made one of
  // its own.
  EXPECT_EQ(server.Requests("GET", "/user").size(), 2u);
}

TEST_F(AlterTest, ALicenceGitHubDoesNotKnowEndsTheRunBeforeAnyWrite) {
  withRemote();
  // Both halves of the test share these settings and differ only in the licence key. The last run
  // does send write requests, which shows that the refused runs had something to write and were
  // stopped by the licence.
  const std::string settings = "repository:\n  has_issues: false\nswatches:\n  - path: .vestak.yml\n    alteration: never\n";
  commitConfig("license: GPL-9\n" + settings);
  for (const char* command : {"baste", "alter"}) {
    SCOPED_TRACE(command);
    RunOutput r = vestak({"--format", "plain", command});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vestak: error: unknown licence \"GPL-9\" in .vestak.yml: set license to a key of GitHub's "
                     "licence list (such as MIT or Apache-2.0), or to none\n");
    EXPECT_THAT(r.out, Not(HasSubstr("would copy")));
    EXPECT_EQ(server.Requests("GET", "/licenses/GPL-9").size(), 1u);
    EXPECT_THAT(standin::WriteRequests(server), IsEmpty());
    EXPECT_EQ(treeStatus(), "");
    // Without this the second command would find the first one's licence lookup in the log and
    // count two.
    server.ClearLog();
  }

  // A key GitHub knows is read once and written by the same run.
  commitConfig("license: mit\n" + settings);
  RunOutput ok = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(server.Requests("GET", "/licenses/mit").size(), 1u);
  EXPECT_THAT(standin::WriteRequests(server), Not(IsEmpty()));
  EXPECT_TRUE(repo.Exists("LICENSE"));
}

TEST_F(AlterTest, WithoutARemoteTheLoginIsReadAndTheNoticePrinted) {
  commitConfig(kConfig);
  RunOutput r = vestak({"baste"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("No GitHub repository context found. Repository settings will be applied once a "
                               "remote is configured.\n"));
  EXPECT_THAT(r.out, StartsWith("vestak baste"));
  EXPECT_THAT(r.out, Not(HasSubstr("octo/hello")));
  // The login is checked even though there is no repository whose settings could be applied.
  EXPECT_EQ(server.Requests("GET", "/user").size(), 1u);
}

TEST_F(AlterTest, ARefusedTokenEndsWithTheAuthenticationError) {
  withRemote();
  commitConfig(kConfig);
  server.Script("GET", "/user", {{401, {}, R"({"message":"Bad credentials"})"}});
  expect_no_violations = false;
  RunOutput r = vestak({"alter"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("vestak: error: verifying GitHub authentication: HTTP 401: Bad credentials"));
  // The partial report comes before the error line.
  EXPECT_THAT(r.out, StartsWith("vestak alter - octo/hello\n"));
}

TEST_F(AlterTest, WithoutARemoteARefusedTokenStillEndsInTheAuthenticationStage) {
  commitConfig(kConfig);
  server.Script("GET", "/user", {{401, {}, R"({"message":"Bad credentials"})"}});
  expect_no_violations = false;
  RunOutput r = vestak({"--format", "plain", "baste"});
  EXPECT_EQ(r.status, 1);
  // Searched for anywhere in stderr, since without a remote the notice about the missing
  // repository context may come first.
  EXPECT_THAT(r.err, HasSubstr("vestak: error: verifying GitHub authentication: HTTP 401: Bad credentials"));
  EXPECT_EQ(server.Requests("GET", "/user").size(), 1u);
  // Nothing but the login was asked for, and no row was made.
  EXPECT_EQ(server.Log().size(), 1u);
  // With a remote the same refusal still prints the report heading; here stdout stays empty.
  EXPECT_EQ(r.out, "");
}

TEST_F(AlterTest, RepairedConfigIsRewrittenByAlterAndOnlyShownByBaste) {
  withRemote();
  commitConfig(kRepairConfig);
  const std::string warning =
      "warning: set vulnerability_alerts_enabled to true because automated_security_fixes_enabled requires "
      "vulnerability alerts\n";

  RunOutput baste = vestak({"--format", "plain", "baste"});
  EXPECT_EQ(baste.status, 0) << baste.err;
  EXPECT_THAT(baste.err, HasSubstr(warning));
  // Plain rows pad the label to 37 characters: "would update:" has 13, so 24 spaces follow before
  // the path. The shorter "updated:" has 8 and gets 29.
  EXPECT_THAT(baste.out, HasSubstr("would update:" + std::string(37 - 13, ' ') + ".vestak.yml\n"));
  EXPECT_EQ(repo.ReadFile(".vestak.yml"), kRepairConfig);
  EXPECT_EQ(treeStatus(), "");

  RunOutput alter = vestak({"--format", "plain", "alter"});
  EXPECT_EQ(alter.status, 0) << alter.err;
  EXPECT_THAT(alter.err, HasSubstr(warning));
  EXPECT_THAT(alter.out, HasSubstr("updated:" + std::string(37 - 8, ' ') + ".vestak.yml\n"));
  std::string rewritten = repo.ReadFile(".vestak.yml");
  // Only the fixed beginning of the header line is compared, as the rest is not known to the test.
  EXPECT_THAT(rewritten, StartsWith("# Refitted by vestak on "));
  EXPECT_THAT(rewritten, HasSubstr("  vulnerability_alerts_enabled: true\n"));
  EXPECT_THAT(rewritten, HasSubstr("  automated_security_fixes_enabled: true\n"));
}

TEST_F(AlterTest, RecutMergesTheDefaultsOfAFirstFitConfigAndAdoptWikiRunsLikeAlter) {
  withRemote();
  const std::string firstFit = "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: first-fit\n";
  commitConfig(firstFit);

  RunOutput alter = vestak({"--format", "plain", "alter", "--adopt-wiki"});
  EXPECT_EQ(alter.status, 0) << alter.err;
  EXPECT_EQ(repo.ReadFile(".vestak.yml"), firstFit) << "apply merges nothing for a first-fit entry";

  // Runs on the configuration that the plain alter has just left unchanged, so the update can only
  // come from --recut.
  RunOutput recut = vestak({"--format", "plain", "alter", "--recut"});
  EXPECT_EQ(recut.status, 0) << recut.err;
  EXPECT_THAT(recut.out, HasSubstr("updated:" + std::string(37 - 8, ' ') + ".vestak.yml\n"));
  // The first-fit configuration has no ruleset section, so finding one proves that defaults were
  // merged in. The leading newline makes it match only as a top-level key.
  EXPECT_THAT(repo.ReadFile(".vestak.yml"), HasSubstr("\nruleset:\n"));
}

TEST_F(AlterTest, AMissingConfigFailsWithTheFitHint) {
  withRemote();
  RunOutput r = vestak({"baste"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("vestak: error: .vestak.yml is missing or malformed: reading config: "));
  EXPECT_THAT(r.err, HasSubstr(". Run 'vestak fit <path>' to create a valid configuration, or edit .vestak.yml "
                               "directly to correct it"));
  EXPECT_EQ(r.out, "");
}

TEST_F(AlterTest, ABrokenConfigFailsBeforeAnyRequest) {
  withRemote();
  // The bracket opens a YAML list that is never closed, so the file can be read but not parsed.
  // The message therefore names the parsing stage, where a missing file names the reading stage.
  repo.WriteFile(".vestak.yml", "license: [unclosed\n");
  RunOutput r = vestak({"alter"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, StartsWith("vestak: error: .vestak.yml is missing or malformed: parsing config: "));
  EXPECT_EQ(r.out, "");
  // Even the login is not asked for, although a remote is set: the configuration has to parse
  // before the first request.
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(AlterTest, LocalOnlyRefusesPathsItCannotRefreshYet) {
  commitConfig(kConfig);
  RunOutput r = vestak({"alter", "--local-only", "--path", "README.md"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vestak: error: path \"README.md\" is not supported by local-only alteration\n");
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(server.Log(), IsEmpty());
}

}  // namespace
}  // namespace vestak
