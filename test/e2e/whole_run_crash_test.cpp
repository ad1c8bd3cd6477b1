// Crash safety of a whole first `vestak alter`, shown on the real binary.
// A fitted project with every section on (the wiki imported from the
// stand-in's wiki, the Pages starter, the social workflow, the Go
// swatches of a small module, a licence, the Dependabot file, the owned
// fragments and an `always` swatch over a file of the user's whose bytes
// Git does not hold, so that a backup is kept) is altered
// once under strace to list the binary's own file-system steps in the
// project: creating opens, writes, flushes, directory creations, renames,
// links and removals. Then, for each step, a fresh copy is altered with
// the step killed:
//   - SIGKILL: every file holds its old bytes or its new ones (never empty,
//     never partial), every backup holds the user's whole bytes, and the
//     next `vestak alter` leaves the project equal to a complete run's,
//     with no temporary anywhere and no empty backup directory;
//   - SIGTERM (at each creating open, rename and link): the same, and no
//     temporary is left even before the next run.
// The steps are shared out among the tests of a suite (KillSet shards), so
// that ctest runs them side by side.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/crash.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"
#include "test/support/wiki_git.hpp"

namespace vestak {
namespace {

using testsupport::KillSet;
using testsupport::RunOutput;
using testsupport::TempDir;
using testsupport::TracedCall;
using testsupport::TreeState;

// Every step a kill is tried at, and those a termination is tried at.
constexpr const char* kKillSteps =
    "openat,openat2,open,creat,write,pwrite64,writev,fsync,fdatasync,mkdir,mkdirat,"
    "rename,renameat,renameat2,link,linkat,unlink,unlinkat,rmdir";
constexpr const char* kTermSteps = "openat,openat2,open,creat,rename,renameat,renameat2,link,linkat";

const std::vector<std::string> kAlter = {"--format", "plain", "alter"};
// SUPPORT.md as the user left it after the commit.
constexpr const char* kUserSupport = "# Support\n\nAsk on the forum, or ask me.\n";

// `text` with the first `from` replaced by `to`; fails the test when
// `from` is not there (the fitted configuration changed its shape).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "the fitted configuration has no " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

bool listed(const std::string& calls, const std::string& name) {
  return ("," + calls + ",").find("," + name + ",") != std::string::npos;
}

class WholeRunCrashTest : public standin::StandinTest, public ::testing::WithParamInterface<KillSet> {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    trust = std::make_unique<testsupport::TrustingGit>(server.ca_file());
    env.Set("PATH", trust->Path().c_str());
    auto head = server.wiki_git().Commit("octo", "hello",
                                         {{"Home.md", "wiki home\n"}, {"Guide.md", "guide\n"}, {"sub/Deep.md", "deep\n"}});
    ASSERT_TRUE(head.ok());
    makeProject();
    if (HasFatalFailure()) return;
    before = testsupport::ReadTree(project);

    // A complete run gives the state every kill is held against; a second
    // one, made when the repository's settings are already in line (as for
    // every run below), must leave the same.
    auto first = testsupport::CopyTree(project);
    RunOutput done = testsupport::RunBinary(kAlter, userEnv(), first->path());
    ASSERT_EQ(done.status, 0) << done.out << done.err;
    after = testsupport::ReadTree(first->path());
    ASSERT_NE(before, after);
    for (const char* path : {"wiki/Guide.md", "pages/index.html", ".github/workflows/vestak-social.yml",
                             ".github/workflows/build-go.yml", "LICENSE", ".github/dependabot.yml", "just/loader.just"}) {
      ASSERT_TRUE(after.count(path)) << "a complete run wrote no " << path << "\n" << done.out;
    }
    ASSERT_NE(after.at("SUPPORT.md"), before.at("SUPPORT.md"));
    ASSERT_EQ(testsupport::BackupFiles(first->Join(".git")).size(), 1u) << done.out;

    auto probe = testsupport::CopyTree(project);
    const std::string log = logs.Join("probe.log");
    testsupport::Strace s{kKillSteps, "", log, true, true, true, true};
    RunOutput traced = testsupport::RunVestakTraced(s, kAlter, userEnv(), probe->path());
    ASSERT_EQ(traced.status, 0) << traced.out << traced.err;
    EXPECT_THAT(testsupport::TreeDifferences(testsupport::ReadTree(probe->path()), after), ::testing::IsEmpty())
        << "a traced run left another project";
    const std::string dir = std::filesystem::canonical(probe->path()).string();
    std::vector<TracedCall> calls = testsupport::ReadTrace(log);
    ASSERT_FALSE(calls.empty());
    const int main = calls.front().pid;
    for (TracedCall& c : calls) {
      if (c.pid != main || !testsupport::TouchesTree(c, dir)) continue;
      if (c.name.rfind("open", 0) == 0 || c.name == "creat") {
        if (!testsupport::CreatingOpen(c)) continue;
      }
      // The probe's project named as any project, for the messages.
      for (size_t at; (at = c.line.find(dir)) != std::string::npos;) c.line.replace(at, dir.size(), "PROJECT");
      steps.push_back(std::move(c));
    }
    ASSERT_GT(steps.size(), 50u) << "the run made few file-system steps in the project";
  }

  // A fitted project: `vestak fit`'s configuration with the wiki, Pages,
  // social assets and Go turned on and the Go swatches added, a Go module
  // with one command, and a SUPPORT.md of the user's, changed since the
  // commit, that its `always` swatch replaces.
  void makeProject() {
    RunOutput fit = testsupport::RunBinary({"--format", "plain", "fit", "p", "--license", "MIT"}, userEnv(), work.path());
    ASSERT_EQ(fit.status, 0) << fit.out << fit.err;
    project = work.Join("p");
    std::string config = work.ReadFile("p/.vestak.yml");
    config = replaced(config, "  go: false", "  go: true");
    config = replaced(config, "  has_wiki: false", "  has_wiki: true");
    config = replaced(config, "pages:\n  enabled: false", "pages:\n  enabled: true");
    config = replaced(config, "social:\n  enabled: false", "social:\n  enabled: true");
    config = replaced(config, "  - path: SUPPORT.md\n    alteration: always\n",
                      "  - path: SUPPORT.md\n    alteration: always\n"
                      "  - path: Dockerfile\n    alteration: first-fit\n"
                      "  - path: .golangci.yml\n    alteration: first-fit\n"
                      "  - path: .goreleaser.yaml\n    alteration: first-fit\n"
                      "  - path: .github/workflows/build-go.yml\n    alteration: first-fit\n");
    work.WriteFile("p/.vestak.yml", config);
    work.WriteFile("p/go.mod", "module example.com/octo/hello\n\ngo 1.19\n");
    work.WriteFile("p/cmd/hello/main.go", "package main\n\nfunc main() {}\n");
    work.WriteFile("p/SUPPORT.md", "# Support\n\nAsk on the forum.\n");
    ASSERT_TRUE(testsupport::InitGitRepo(project));
    ASSERT_TRUE(testsupport::SetRemote(project, "origin", server.remote_url()));
    ASSERT_TRUE(testsupport::CommitAll(project, "fitted"));
    work.WriteFile("p/SUPPORT.md", kUserSupport);
  }

  // The binary's temporary directories go below the test's own.
  std::vector<std::string> userEnv() { return testsupport::StandinUserEnv(server, home, {"TMPDIR=" + scratch.path()}); }

  // The steps of the listed kinds that are this test's shard.
  std::vector<TracedCall> shardOf(const std::string& kinds) const {
    std::vector<TracedCall> out;
    int n = 0;
    for (const TracedCall& c : steps) {
      if (!listed(kinds, c.name)) continue;
      if (GetParam().Takes(++n)) out.push_back(c);
    }
    return out;
  }

  RunOutput alterKilledAt(const TracedCall& step, const std::string& signal, const std::string& dir) {
    testsupport::Strace s;
    s.trace = step.name;
    s.inject = testsupport::KillAt(step.name, signal, step.ordinal);
    s.follow = s.detachOnExec = true;
    return testsupport::RunVestakTraced(s, kAlter, userEnv(), dir);
  }

  std::unique_ptr<testsupport::TrustingGit> trust;
  testsupport::ScopedEnv env;
  // The modes are those of a user with the common umask.
  testsupport::ScopedUmask umask_{022};
  TempDir home, work, scratch, logs;
  std::string project;
  TreeState before, after;
  std::vector<TracedCall> steps;
};

class WholeRunKillTest : public WholeRunCrashTest {};
class WholeRunTermTest : public WholeRunCrashTest {};

TEST_P(WholeRunKillTest, EveryKillLeavesOldOrNewFilesAndTheNextAlterFinishes) {
  int tried = 0;
  for (const TracedCall& step : shardOf(GetParam().calls)) {
    const std::string when = step.name + " #" + std::to_string(step.ordinal) + ": " + step.line;
    auto dir = testsupport::CopyTree(project);
    RunOutput killed = alterKilledAt(step, "SIGKILL", dir->path());
    EXPECT_EQ(killed.status, 128 + SIGKILL) << when << "\n" << killed.out << killed.err;
    tried++;
    for (const std::string& p : testsupport::NeitherOldNorNew(testsupport::ReadTree(dir->path()), before, after, false)) {
      ADD_FAILURE() << "killed at " << when << "\n  " << p;
    }
    for (const std::string& p : testsupport::BackupProblems(dir->Join(".git"), {kUserSupport, true, true})) {
      ADD_FAILURE() << "killed at " << when << "\n  " << p;
    }
    RunOutput next = testsupport::RunBinary(kAlter, userEnv(), dir->path());
    EXPECT_EQ(next.status, 0) << "killed at " << when << ", then alter:\n" << next.out << next.err;
    for (const std::string& d : testsupport::TreeDifferences(testsupport::ReadTree(dir->path()), after)) {
      ADD_FAILURE() << "killed at " << when << ", then alter:\n  " << d;
    }
    for (const std::string& p : testsupport::BackupProblems(dir->Join(".git"), {kUserSupport})) {
      ADD_FAILURE() << "killed at " << when << ", then alter:\n  " << p;
    }
    if (testsupport::BackupFiles(dir->Join(".git")).empty()) {
      ADD_FAILURE() << "killed at " << when << ", then alter: no backup of SUPPORT.md";
    }
  }
  EXPECT_GT(tried, 0);
  std::cout << "[ whole-run crash ] SIGKILL (shard " << GetParam().shard << " of " << GetParam().shards << "): " << tried
            << " of " << steps.size() << " steps\n";
  RecordProperty("kill_points", tried);
}

TEST_P(WholeRunTermTest, EveryTerminationLeavesOldOrNewFilesAndNoTemporary) {
  int tried = 0;
  for (const TracedCall& step : shardOf(GetParam().calls)) {
    const std::string when = step.name + " #" + std::to_string(step.ordinal) + ": " + step.line;
    auto dir = testsupport::CopyTree(project);
    RunOutput stopped = alterKilledAt(step, "SIGTERM", dir->path());
    EXPECT_EQ(stopped.status, 128 + SIGTERM) << when << "\n" << stopped.out << stopped.err;
    tried++;
    for (const std::string& p : testsupport::NeitherOldNorNew(testsupport::ReadTree(dir->path()), before, after, true)) {
      ADD_FAILURE() << "terminated at " << when << "\n  " << p;
    }
    for (const std::string& p :
         testsupport::BackupProblems(dir->Join(".git"), {kUserSupport, false, /*emptyDirectories=*/true})) {
      ADD_FAILURE() << "terminated at " << when << "\n  " << p;
    }
    for (const std::string& left : testsupport::EntriesBelow(scratch.path())) {
      ADD_FAILURE() << "terminated at " << when << "\n  left in TMPDIR: " << left;
    }
    testsupport::RunCommand({"sh", "-c", "rm -rf ./* ./.[!.]*"}, std::nullopt, scratch.path());
  }
  EXPECT_GT(tried, 0);
  std::cout << "[ whole-run crash ] SIGTERM (shard " << GetParam().shard << " of " << GetParam().shards << "): " << tried
            << " of " << steps.size() << " steps\n";
  RecordProperty("kill_points", tried);
}

std::vector<KillSet> shards(const char* calls, int count) {
  std::vector<KillSet> out;
  for (int i = 1; i <= count; ++i) out.push_back(KillSet{calls, i, count});
  return out;
}

std::string shardName(const ::testing::TestParamInfo<KillSet>& info) {
  return "shard_" + std::to_string(info.param.shard);
}

INSTANTIATE_TEST_SUITE_P(Steps, WholeRunKillTest, ::testing::ValuesIn(shards(kKillSteps, 16)), shardName);
INSTANTIATE_TEST_SUITE_P(Steps, WholeRunTermTest, ::testing::ValuesIn(shards(kTermSteps, 3)), shardName);

}  // namespace
}  // namespace vestak
