// Crash safety of the wiki import, shown on the real binary: `vestak
// alter` is killed at each file-system step of an import (strace injects
// SIGKILL at the N-th call of one kind, N = 1, 2, ... until a run
// completes untouched or is killed only after the import has ended). After every kill each page holds its old bytes or
// its new ones, nothing outside wiki/ changed, and the next `vestak alter`
// finishes the import.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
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

constexpr const char* kConfig =
    "repository:\n  has_wiki: true\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
    "  - path: .github/workflows/vestak-wiki.yml\n    alteration: always\n";

// Each page before the import (absent: none) and after it.
const std::map<std::string, std::pair<std::optional<std::string>, std::string>> kPages = {
    {"wiki/Home.md", {"old home\n", "new home\n"}},
    {"wiki/Guide.md", {std::nullopt, "guide\n"}},
    {"wiki/sub/Deep.md", {std::nullopt, "deep\n"}},
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class WikiCrashTest : public standin::StandinTest, public ::testing::WithParamInterface<KillSet> {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    trust = std::make_unique<testsupport::TrustingGit>(server.ca_file());
    env.Set("PATH", trust->Path().c_str());
    auto head = server.wiki_git().Commit("octo", "hello",
                                         {{"Home.md", "new home\n"}, {"Guide.md", "guide\n"}, {"sub/Deep.md", "deep\n"}});
    ASSERT_TRUE(head.ok());
    this->head = *head;
    ASSERT_TRUE(testsupport::InitGitRepo(tmpl.path()));
    ASSERT_TRUE(testsupport::SetRemote(tmpl.path(), "origin", server.remote_url()));
    tmpl.WriteFile(".vestak.yml", kConfig);
    tmpl.WriteFile(".github/workflows/vestak-wiki.yml",
                   slurp(std::string(VESTAK_SOURCE_DIR) + "/swatches/.github/workflows/vestak-wiki.yml"));
    tmpl.WriteFile("wiki/Home.md", "old home\n");
    tmpl.WriteFile("wiki/Local.md", "local only\n");
    seedOwnedFragments();
    ASSERT_TRUE(testsupport::CommitAll(tmpl.path(), "start"));
  }

  // The owned fragments are in place already, as after an earlier run, so
  // that the import's are the only writes of the runs under test. They are
  // made by a run in a project of their own without a remote.
  void seedOwnedFragments() {
    TempDir seed;
    ASSERT_TRUE(testsupport::InitGitRepo(seed.path()));
    seed.WriteFile(".vestak.yml", "swatches:\n  - path: .vestak.yml\n    alteration: never\n");
    RunOutput seeded = testsupport::RunBinary({"alter"}, userEnv(), seed.path());
    ASSERT_EQ(seeded.status, 0) << seeded.err;
    for (const char* dir : {"just", "nix"}) {
      RunOutput cp = testsupport::RunCommand({"cp", "-a", seed.Join(dir), tmpl.Join(dir)});
      ASSERT_EQ(cp.status, 0) << cp.err;
    }
  }

  // The binary's temporary directories go below the test's own, so that a
  // killed run leaves nothing in the system's.
  std::vector<std::string> userEnv() { return testsupport::StandinUserEnv(server, home, {"TMPDIR=" + scratch.path()}); }

  // A fresh copy of the project.
  std::unique_ptr<TempDir> Fresh() { return testsupport::CopyTree(tmpl.path()); }

  // Every page holds its old or its new bytes; no stray file in wiki/;
  // nothing else in the working tree changed.
  void ExpectOldOrNew(const TempDir& dir, const std::string& when) {
    for (const auto& [path, states] : kPages) {
      const auto& [before, after] = states;
      bool exists = dir.Exists(path);
      std::string now = exists ? dir.ReadFile(path) : "";
      bool old = before ? (exists && now == *before) : !exists;
      EXPECT_TRUE(old || (exists && now == after)) << when << ": " << path << " holds " << (exists ? now : "nothing");
    }
    EXPECT_EQ(dir.ReadFile("wiki/Local.md"), "local only\n") << when;
    std::string outside = testsupport::RunGit(dir.path(), {"status", "--porcelain", "--untracked-files=all", "--",
                                                           ".", ":(exclude)wiki"}).out;
    EXPECT_EQ(outside, "") << when;
  }

  // Whether the import ran to its end: the baseline, written last, names
  // the imported head and every page holds its new bytes.
  bool importDone(const TempDir& dir) const {
    if (!dir.Exists("wiki/.vestak-wiki-base") || dir.ReadFile("wiki/.vestak-wiki-base") != head + "\n") return false;
    for (const auto& [path, states] : kPages) {
      if (!dir.Exists(path) || dir.ReadFile(path) != states.second) return false;
    }
    return true;
  }

  void ExpectImported(const TempDir& dir, const std::string& when) {
    for (const auto& [path, states] : kPages) EXPECT_EQ(dir.ReadFile(path), states.second) << when << ": " << path;
    EXPECT_EQ(dir.ReadFile("wiki/Local.md"), "local only\n") << when;
    EXPECT_EQ(dir.ReadFile("wiki/.vestak-wiki-base"), head + "\n") << when;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Join("wiki"))) {
      EXPECT_EQ(e.path().filename().string().rfind(".vestak-wiki-tmp-", 0), std::string::npos) << when << ": " << e.path();
    }
  }

  std::unique_ptr<testsupport::TrustingGit> trust;
  testsupport::ScopedEnv env;
  TempDir home, tmpl, scratch;
  std::string head;
};

TEST_P(WikiCrashTest, EveryKillLeavesOldOrNewPagesAndTheNextAlterFinishes) {
  const std::string calls = GetParam().calls;
  int tried = 0;
  bool completed = false;
  for (int n = GetParam().shard; n <= 300 && !completed && !HasFailure(); n += GetParam().shards) {
    auto dir = Fresh();
    const std::string when = calls + " #" + std::to_string(n);
    RunOutput killed = testsupport::RunVestakTraced({calls, testsupport::KillAt(calls, "SIGKILL", n)}, {"alter"},
                                                    userEnv(), dir->path());
    if (killed.status == 0) {
      completed = true;
      ExpectImported(*dir, when + " (not killed)");
      break;
    }
    ASSERT_EQ(killed.status, 137) << when << ": " << killed.err;
    if (importDone(*dir)) {
      // Killed past the import, in a later stage of the run (which may
      // leave its own files half-published): the import's kill points are
      // all behind us.
      completed = true;
      RunOutput next = testsupport::RunBinary({"alter"}, userEnv(), dir->path());
      ASSERT_EQ(next.status, 0) << when << ": " << next.out << next.err;
      ExpectImported(*dir, when + " (killed after the import) then alter");
      break;
    }
    tried++;
    ExpectOldOrNew(*dir, when);
    RunOutput next = testsupport::RunBinary({"alter"}, userEnv(), dir->path());
    ASSERT_EQ(next.status, 0) << when << ": " << next.out << next.err;
    ExpectImported(*dir, when + " then alter");
  }
  EXPECT_TRUE(completed) << "the import never ran to its end";
  EXPECT_GT(tried, 0);
  std::cout << "[ wiki crash ] " << calls << " (shard " << GetParam().shard << " of " << GetParam().shards
            << "): " << tried << " kill points tried\n";
  RecordProperty("kill_points", tried);
}

INSTANTIATE_TEST_SUITE_P(Syscalls, WikiCrashTest,
                         ::testing::Values(KillSet{"rename,renameat,renameat2", 1, 1}, KillSet{"link,linkat", 1, 1},
                                           KillSet{"unlink,unlinkat,rmdir", 1, 3}, KillSet{"unlink,unlinkat,rmdir", 2, 3},
                                           KillSet{"unlink,unlinkat,rmdir", 3, 3},
                                           KillSet{"write,pwrite64,fsync,fchmod,mkdir,mkdirat", 1, 3},
                                           KillSet{"write,pwrite64,fsync,fchmod,mkdir,mkdirat", 2, 3},
                                           KillSet{"write,pwrite64,fsync,fchmod,mkdir,mkdirat", 3, 3}),
                         [](const auto& info) { return testsupport::KillSetName(info.param); });

}  // namespace
}  // namespace vestak
