// The backups a run keeps of the user's own bytes, through the built binary
// under strace: a kill or a failure while a backup is written leaves no
// empty copy and no empty directory for good; a backup that is a second
// name of the file (no room for a copy) is undone on an interrupt, seen as
// vestak's after a kill, and private once it holds the old bytes alone; a
// project in a subdirectory of a working tree keeps its backups in the
// Git directory, out of Git's view.

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/support/crash.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/plain_rows.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using testsupport::BackupFiles;
using testsupport::BackupProblems;
using testsupport::BackupRules;
using testsupport::PlainRowOf;
using testsupport::RunOutput;
using testsupport::TracedCall;

constexpr const char* kConfig =
    "license: MIT\n"
    "swatches:\n"
    "  - path: .vestak.yml\n"
    "    alteration: never\n"
    "  - path: SUPPORT.md\n"
    "    alteration: always\n"
    "  - path: CONTRIBUTING.md\n"
    "    alteration: always\n";
constexpr const char* kMine = "# Support\n\nAsk me, not the forum.\n";
const std::vector<std::string> kAlter = {"--format", "plain", "alter"};
const std::vector<std::string> kBaste = {"--format", "plain", "baste"};

class BackupsTest : public testsupport::StandinCloneTest {
 protected:
  void SetUp() override {
    StandinCloneTest::SetUp();
    if (HasFatalFailure()) return;
    repo.WriteFile(".vestak.yml", kConfig);
    repo.WriteFile("CONTRIBUTING.md", "committed guide\n");
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
    // A first run writes what is not a backup's business, so that the runs
    // below differ only in SUPPORT.md, whose bytes Git does not hold.
    ASSERT_EQ(vestak(kAlter).status, 0);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "altered"));
    repo.WriteFile("SUPPORT.md", kMine);
  }

  std::vector<std::string> env() { return testsupport::StandinUserEnv(server, home); }
  RunOutput vestak(const std::vector<std::string>& args, const std::string& dir = "") {
    return testsupport::RunBinary(args, env(), dir.empty() ? repo.path() : dir);
  }

  // `vestak alter` in `dir` under strace with each of `injections`; with
  // `log`, the calls of `kTraced` are written there, descriptors decoded.
  RunOutput alterTraced(const std::string& dir, const std::vector<std::string>& injections,
                        const std::string& log = "/dev/null") {
    testsupport::Strace s{kTraced, "", log};
    s.follow = s.detachOnExec = s.decodeFds = s.quiet = true;
    std::vector<std::string> program = {testsupport::VestakBinary()};
    program.insert(program.end(), kAlter.begin(), kAlter.end());
    std::vector<std::string> argv = testsupport::StraceArgv(s, program);
    for (const std::string& i : injections) argv.insert(argv.begin() + 1, {"-e", "inject=" + i});
    return testsupport::RunCommand(argv, env(), dir, std::nullopt, 120);
  }

  // The calls of the main process in a log of alterTraced that act on the
  // recovery storage.
  static std::vector<TracedCall> storageCalls(const std::string& log) {
    std::vector<TracedCall> calls = testsupport::ReadTrace(log);
    std::vector<TracedCall> out;
    for (TracedCall& c : calls) {
      if (c.pid == calls.front().pid && c.line.find("/.git/vestak/backups") != std::string::npos) {
        if (c.name.rfind("open", 0) == 0 && !testsupport::CreatingOpen(c)) continue;
        out.push_back(std::move(c));
      }
    }
    return out;
  }

  static std::string at(const TracedCall& c, const std::string& what) {
    return c.name + ":" + what + ":when=" + std::to_string(c.ordinal);
  }

  static nlink_t links(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
  }

  static inline const std::string kTraced = "openat,openat2,write,fsync,mkdir,mkdirat,linkat,unlinkat,renameat2";
  testsupport::TempDir logs;
};

TEST_F(BackupsTest, AKilledOrFailedBackupLeavesNoEmptyCopyAndNoEmptyDirectory) {
  RunOutput probe = alterTraced(testsupport::CopyTree(repo.path())->path(), {}, logs.Join("probe.log"));
  ASSERT_EQ(probe.status, 0) << probe.err;
  std::vector<TracedCall> steps = storageCalls(logs.Join("probe.log"));
  ASSERT_GE(steps.size(), 4u) << "directories, the copy's creation, write and flush";

  int writes = 0;
  for (const TracedCall& step : steps) {
    SCOPED_TRACE(step.line);
    auto dir = testsupport::CopyTree(repo.path());
    const std::string git = dir->Join(".git");
    RunOutput killed = alterTraced(dir->path(), {at(step, "signal=SIGKILL")});
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    EXPECT_THAT(BackupProblems(git, {kMine, /*temporaries=*/true, /*emptyDirectories=*/true}), IsEmpty());

    RunOutput next = vestak(kAlter, dir->path());
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(dir->ReadFile("SUPPORT.md"), kMine);
    EXPECT_THAT(BackupProblems(git, {kMine}), IsEmpty()) << "what the killed run left stays";
    EXPECT_THAT(BackupFiles(git), Not(IsEmpty()));

    // A write that fails outright fails the run, and takes its directory.
    if (step.name != "write") continue;
    writes++;
    auto failing = testsupport::CopyTree(repo.path());
    RunOutput failed = alterTraced(failing->path(), {at(step, "error=EIO")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.err, HasSubstr("keeping a backup of \"SUPPORT.md\": "));
    EXPECT_THAT(failed.err, HasSubstr("input/output error"));
    EXPECT_EQ(failing->ReadFile("SUPPORT.md"), kMine);
    EXPECT_THAT(BackupProblems(failing->Join(".git"), {kMine}), IsEmpty());
  }
  EXPECT_EQ(writes, 1);
}

// Without room for a copy (the copy's write fails with ENOSPC) the backup
// is a second name of SUPPORT.md until the replace.
TEST_F(BackupsTest, ABackupThatIsASecondNameIsUndoneOnAnInterruptAndSeenAsVestaksAfterAKill) {
  RunOutput probe = alterTraced(testsupport::CopyTree(repo.path())->path(), {}, logs.Join("probe.log"));
  ASSERT_EQ(probe.status, 0) << probe.err;
  std::string full;
  for (const TracedCall& c : storageCalls(logs.Join("probe.log"))) {
    if (c.name == "write" && full.empty()) full = at(c, "error=ENOSPC");
  }
  ASSERT_FALSE(full.empty());
  RunOutput linked = alterTraced(testsupport::CopyTree(repo.path())->path(), {full}, logs.Join("linked.log"));
  ASSERT_EQ(linked.status, 0) << linked.err;
  std::vector<TracedCall> calls = testsupport::ReadTrace(logs.Join("linked.log"));
  std::string link, afterLink;
  for (const TracedCall& c : calls) {
    if (c.pid != calls.front().pid) continue;
    if (!link.empty() && afterLink.empty()) afterLink = at(c, "signal=SIGKILL");
    if (c.name == "linkat" && link.empty() && c.line.find("/.git/vestak/backups") != std::string::npos) {
      link = at(c, "signal=SIGINT");
    }
  }
  ASSERT_FALSE(afterLink.empty()) << "no link into the recovery storage";

  {
    SCOPED_TRACE("the run goes through: the backup is private once it is the only name");
    auto dir = testsupport::CopyTree(repo.path());
    RunOutput r = alterTraced(dir->path(), {full});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir->ReadFile("SUPPORT.md"), kMine);
    EXPECT_THAT(BackupFiles(dir->Join(".git")), SizeIs(1));
    EXPECT_THAT(BackupProblems(dir->Join(".git"), {kMine}), IsEmpty());
  }
  {
    SCOPED_TRACE("an interrupt before the replace undoes the second name");
    auto dir = testsupport::CopyTree(repo.path());
    RunOutput r = alterTraced(dir->path(), {full, link});
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_EQ(dir->ReadFile("SUPPORT.md"), kMine);
    EXPECT_EQ(links(dir->Join("SUPPORT.md")), 1u);
    for (const auto& args : {kBaste, kAlter}) {
      RunOutput next = vestak(args, dir->path());
      EXPECT_EQ(next.status, 0) << next.err;
    }
    EXPECT_THAT(BackupProblems(dir->Join(".git"), {kMine}), IsEmpty());
  }
  {
    SCOPED_TRACE("a kill before the replace leaves a second name that the next run knows as its own");
    auto dir = testsupport::CopyTree(repo.path());
    RunOutput r = alterTraced(dir->path(), {full, afterLink});
    EXPECT_EQ(r.status, 128 + SIGKILL) << r.err;
    ASSERT_EQ(links(dir->Join("SUPPORT.md")), 2u);
    std::vector<std::string> left = BackupFiles(dir->Join(".git"));
    ASSERT_THAT(left, SizeIs(1));

    // A third name is the user's: refused, naming the name that is vestak's.
    ASSERT_EQ(::link(dir->Join("SUPPORT.md").c_str(), logs.Join("elsewhere.md").c_str()), 0);
    RunOutput refused = vestak(kBaste, dir->path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("\"SUPPORT.md\" has 3 hard links; refusing to overwrite a file shared with "
                                       "another path (one is the backup \".git/" + left[0] + "\")"));
    ASSERT_EQ(::unlink(logs.Join("elsewhere.md").c_str()), 0);

    RunOutput preview = vestak(kBaste, dir->path());
    EXPECT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(PlainRowOf(preview.out, "SUPPORT.md"), "would overwrite: SUPPORT.md");
    RunOutput next = vestak(kAlter, dir->path());
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(PlainRowOf(next.out, "SUPPORT.md"), "overwritten: SUPPORT.md");
    EXPECT_NE(dir->ReadFile("SUPPORT.md"), kMine);
    EXPECT_THAT(BackupFiles(dir->Join(".git")), SizeIs(1));
    EXPECT_THAT(BackupProblems(dir->Join(".git"), {kMine}), IsEmpty());
  }
}

TEST_F(BackupsTest, AProjectInASubdirectoryOfAWorkingTreeKeepsItsBackupsInTheGitDirectory) {
  testsupport::TempDir top;
  ASSERT_TRUE(testsupport::InitGitRepo(top.path()));
  ASSERT_TRUE(testsupport::SetRemote(top.path(), "origin", server.remote_url()));
  top.WriteFile("tools/p/.vestak.yml", kConfig);
  top.WriteFile("tools/p/CONTRIBUTING.md", "committed guide\n");
  ASSERT_TRUE(testsupport::CommitAll(top.path(), "start"));
  top.WriteFile("tools/p/SUPPORT.md", kMine);

  RunOutput preview = vestak(kBaste, top.Join("tools/p"));
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(preview.out, HasSubstr("Backup: Git does not hold the current bytes of \"SUPPORT.md\"; a copy will be "
                                     "kept in \"" + top.Join(".git/vestak/backups/") + "\""));
  EXPECT_THAT(preview.out, Not(HasSubstr("\"CONTRIBUTING.md\";"))) << "committed bytes need no copy";

  RunOutput applied = vestak(kAlter, top.Join("tools/p"));
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_NE(top.ReadFile("tools/p/SUPPORT.md"), kMine);
  std::vector<std::string> kept = BackupFiles(top.Join(".git"));
  ASSERT_THAT(kept, SizeIs(1));
  EXPECT_THAT(kept[0], ::testing::EndsWith("/SUPPORT.md"));
  EXPECT_THAT(BackupProblems(top.Join(".git"), {kMine}), IsEmpty());
  EXPECT_THAT(applied.out, HasSubstr("Backup: the previous \"SUPPORT.md\" is kept at \"" + top.Join(".git/" + kept[0]) +
                                     "\".\n"));
  // Nothing of the user's that Git was never given is there to commit.
  ASSERT_EQ(testsupport::RunGit(top.path(), {"add", "-A"}).status, 0);
  RunOutput staged = testsupport::RunGit(top.path(), {"diff", "--cached", "--name-only"});
  EXPECT_THAT(staged.out, Not(HasSubstr("vestak-backup")));
  EXPECT_THAT(testsupport::EntriesWithPrefix(top.Join("tools/p"), ".SUPPORT.md"), IsEmpty());
}

}  // namespace
}  // namespace vestak
