// Writes of the built binary that fail or are interrupted part-way: a
// signal at each step of the `.vestak.yml` rewrite (strace fault
// injection), a failing directory step, a full disk under an existing
// swatch, a stage that fails after it wrote files.

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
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

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testsupport::RunOutput;

// Completed on load (vulnerability alerts follow automated fixes), so that
// alter rewrites it.
constexpr const char* kRepairConfig =
    "license: MIT\nrepository:\n  automated_security_fixes_enabled: true\n"
    "swatches:\n  - path: .vestak.yml\n    alteration: always\n";

using testsupport::EntriesWithPrefix;
/// One system call of a trace, with its ordinal among the calls of its name.
using Call = testsupport::TracedCall;

class InterruptedWritesTest : public standin::StandinTest {
 protected:
  std::vector<std::string> env() { return testsupport::StandinUserEnv(server, home); }

  /// vestak under strace: `trace` is the set of calls written to `log`,
  /// `inject` an inject expression (or empty).
  RunOutput traced(const std::vector<std::string>& args, const std::string& cwd, const std::string& log,
                   const std::string& inject) {
    testsupport::Strace s{kTraced, inject, log};
    s.quiet = true;
    return testsupport::RunVestakTraced(s, args, env(), cwd, 60);
  }

  /// The calls of a trace log from the creation of the temporary
  /// configuration to the end, numbered per name.
  static std::vector<Call> callsFromTemporary(const std::string& log) {
    std::vector<Call> out;
    bool started = false;
    for (Call& c : testsupport::ReadTrace(log)) {
      if (!started && c.name == "openat2" && c.line.find(".vestak.yml.tmp-") != std::string::npos) started = true;
      if (started) out.push_back(std::move(c));
    }
    return out;
  }

  static inline const std::string kTraced = "openat2,write,fchmod,fsync,close,renameat,renameat2,rename,unlinkat";

  testsupport::TempDir home;
  testsupport::TempDir work;
  // The modes are those of a user with the common umask.
  testsupport::ScopedUmask umask_{022};
};

// Every step between the temporary file's creation and its rename.
std::vector<Call> stepsBeforeRename(const std::vector<Call>& calls) {
  std::vector<Call> steps;
  for (const Call& c : calls) {
    if (c.name.rfind("rename", 0) == 0) return steps;
    if (c.name == "openat2" && c.line.find(".vestak.yml.tmp-") == std::string::npos) continue;
    steps.push_back(c);
  }
  return {};
}

TEST_F(InterruptedWritesTest, ASignalAtEachStepOfTheConfigWriteLeavesNoTemporaryFile) {
  RunOutput plain = traced({"--format", "plain", "fit", "probe"}, work.path(), work.Join("probe.log"), "");
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<Call> steps = stepsBeforeRename(callsFromTemporary(work.Join("probe.log")));
  ASSERT_GE(steps.size(), 4u) << "create, write, chmod, sync and close of the temporary file";

  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (size_t i = 0; i < steps.size(); ++i) {
    const Call& step = steps[i];
    const int sig = signals[i % 3];
    SCOPED_TRACE(step.line + " with signal " + std::to_string(sig));
    const std::string project = "p" + std::to_string(i);
    const std::string inject = step.name + ":signal=" + std::to_string(sig) + ":when=" + std::to_string(step.ordinal);
    RunOutput r = traced({"--format", "plain", "fit", project}, work.path(), work.Join(project + ".log"), inject);
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    EXPECT_THAT(EntriesWithPrefix(work.Join(project), ".vestak.yml"), IsEmpty()) << "left behind";
  }
}

TEST_F(InterruptedWritesTest, ASignalDuringAlterRewriteLeavesTheOldConfigAndNoTemporaryFile) {
  ASSERT_TRUE(testsupport::InitGitRepo(work.path()));
  ASSERT_TRUE(testsupport::SetRemote(work.path(), "origin", server.remote_url()));
  work.WriteFile(".vestak.yml", kRepairConfig);
  RunOutput probe = traced({"--format", "plain", "baste"}, work.path(), home.Join("baste.log"), "");
  ASSERT_EQ(probe.status, 0) << probe.err;
  // The ordinal of the temporary file's write in a run of alter.
  RunOutput plain = traced({"--format", "plain", "alter"}, work.path(), home.Join("alter.log"), "");
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<Call> steps = stepsBeforeRename(callsFromTemporary(home.Join("alter.log")));
  ASSERT_FALSE(steps.empty());
  work.WriteFile(".vestak.yml", kRepairConfig);
  for (const Call& step : steps) {
    if (step.name != "write" && step.name != "fsync") continue;
    SCOPED_TRACE(step.line);
    RunOutput r = traced({"--format", "plain", "alter"}, work.path(), home.Join("signal.log"),
                         step.name + ":signal=SIGTERM:when=" + std::to_string(step.ordinal));
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_EQ(work.ReadFile(".vestak.yml"), kRepairConfig);
    EXPECT_THAT(EntriesWithPrefix(work.path(), ".vestak.yml.tmp-"), IsEmpty());
  }
}

TEST_F(InterruptedWritesTest, TheDirectoryStepOfTheConfigWriteNamesWhatFailed) {
  RunOutput plain = traced({"--format", "plain", "fit", "probe"}, work.path(), work.Join("probe.log"), "");
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<Call> calls = callsFromTemporary(work.Join("probe.log"));
  // After the rename: the directory is opened, flushed and closed.
  std::map<std::string, Call> step;
  bool renamed = false;
  std::string dirfd;
  for (const Call& c : calls) {
    if (c.name.rfind("rename", 0) == 0) renamed = true;
    if (!renamed) continue;
    if (c.name == "openat2" && dirfd.empty() && c.line.find("\".\"") != std::string::npos) {
      step["open"] = c;
      dirfd = c.line.substr(c.line.rfind("= ") + 2);
    } else if (!dirfd.empty() && c.line.rfind(c.name + "(" + dirfd + ")", 0) == 0 && !step.count(c.name)) {
      step[c.name] = c;
    }
  }
  ASSERT_EQ(step.size(), 3u) << "open, fsync and close of the directory";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"open", "opening config directory: "},
      {"fsync", "syncing config directory: "},
      {"close", "closing config directory: "}};
  int n = 0;
  for (const auto& [which, message] : cases) {
    SCOPED_TRACE(which);
    const Call& c = step[which];
    const std::string project = "d" + std::to_string(n++);
    RunOutput r = traced({"--format", "plain", "fit", project}, work.path(), work.Join(project + ".log"),
                         c.name + ":error=EIO:when=" + std::to_string(c.ordinal));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, StartsWith("vestak: error: " + message));
    EXPECT_THAT(r.err, HasSubstr("input/output error"));
    // The new file was already in place.
    EXPECT_TRUE(work.Exists(project + "/.vestak.yml"));
  }
}

// A small file system of its own, so that the disk can be filled.
class FullDiskTest : public standin::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED: a full-disk test needs root to mount a small tmpfs";
    if (::mount("tmpfs", disk.path().c_str(), "tmpfs", 0, "size=2m,mode=0755") != 0) {
      GTEST_SKIP() << "SKIPPED: mounting a small tmpfs failed: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(disk.path().c_str(), MNT_DETACH);
    StandinTest::TearDown();
  }

  /// Writes to `path` until the file system is full.
  static void fill(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    std::string block(4096, 'x');
    while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
    }
  }

  testsupport::TempDir home;
  testsupport::TempDir disk;
  bool mounted = false;
};

TEST_F(FullDiskTest, AnExistingSwatchKeepsItsBytesWhenTheDiskIsFull) {
  const std::string repo = disk.Join("repo");
  ASSERT_TRUE(testsupport::InitGitRepo(repo));
  ASSERT_TRUE(testsupport::SetRemote(repo, "origin", server.remote_url()));
  const std::string old = "# Support\n\nAsk on the forum.\n";
  disk.WriteFile("repo/SUPPORT.md", old);
  disk.WriteFile("repo/LICENSE", "MIT\n");  // kept as it is: the licence stage writes nothing
  ASSERT_EQ(::chmod(disk.Join("repo/SUPPORT.md").c_str(), 0640), 0);
  // A first run with room writes everything but the swatch (owned
  // fragments, the Dependabot file), so that the full disk meets the swatch.
  const std::string config = "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
                             "  - path: SUPPORT.md\n    alteration: ";
  disk.WriteFile("repo/.vestak.yml", config + "never\n");
  RunOutput first = testsupport::RunBinary({"--format", "plain", "alter"}, testsupport::StandinUserEnv(server, home), repo);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(disk.ReadFile("repo/SUPPORT.md"), old);
  disk.WriteFile("repo/.vestak.yml", config + "always\n");
  fill(disk.Join("filler"));

  RunOutput r = testsupport::RunBinary({"--format", "plain", "alter"}, testsupport::StandinUserEnv(server, home), repo);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("writing temporary swatch file for \"SUPPORT.md\""));
  EXPECT_THAT(r.err, HasSubstr("no space left on device"));
  EXPECT_EQ(disk.ReadFile("repo/SUPPORT.md"), old) << "the old bytes were lost";
  struct stat st {};
  ASSERT_EQ(::stat(disk.Join("repo/SUPPORT.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_THAT(EntriesWithPrefix(repo, "SUPPORT.md.tmp-"), IsEmpty());

  // With room again the same run replaces the file, mode kept.
  ASSERT_EQ(::unlink(disk.Join("filler").c_str()), 0);
  RunOutput again =
      testsupport::RunBinary({"--format", "plain", "alter"}, testsupport::StandinUserEnv(server, home), repo);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(disk.ReadFile("repo/SUPPORT.md"), old);
  ASSERT_EQ(::stat(disk.Join("repo/SUPPORT.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Without room for a copy, the backup of a file the run removes is a second
// name of it, and still holds the user's bytes afterwards.
TEST_F(FullDiskTest, AFullDiskStillKeepsAWorkflowOfTheUsersBeforeItsRemoval) {
  const std::string repo = disk.Join("repo");
  ASSERT_TRUE(testsupport::InitGitRepo(repo));
  ASSERT_TRUE(testsupport::SetRemote(repo, "origin", server.remote_url()));
  disk.WriteFile("repo/LICENSE", "MIT\n");
  disk.WriteFile("repo/.vestak.yml", "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: never\n");
  RunOutput first = testsupport::RunBinary({"--format", "plain", "alter"}, testsupport::StandinUserEnv(server, home), repo);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string mine = "name: mine\non: push\n" + std::string(8192, '#') + "\n";
  disk.WriteFile("repo/.github/workflows/vestak.yml", mine);
  fill(disk.Join("filler"));

  RunOutput r = testsupport::RunBinary({"--format", "plain", "alter"}, testsupport::StandinUserEnv(server, home), repo);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(disk.Exists("repo/.github/workflows/vestak.yml"));
  std::smatch where;
  ASSERT_TRUE(std::regex_search(r.out, where, std::regex("Backup: the previous \"\\.github/workflows/vestak\\.yml\" is kept at "
                                                           "\"(\\.git/vestak/backups/[^\"]+)\"")))
      << r.out;
  EXPECT_EQ(disk.ReadFile("repo/" + where[1].str()), mine);
}

TEST_F(InterruptedWritesTest, AStageThatFailsPartWayReportsTheFilesItWrote) {
  ASSERT_TRUE(testsupport::InitGitRepo(work.path()));
  ASSERT_TRUE(testsupport::SetRemote(work.path(), "origin", server.remote_url()));
  work.WriteFile(".vestak.yml",
                 "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
                 "  - path: SUPPORT.md\n    alteration: always\n  - path: CONTRIBUTING.md\n    alteration: always\n");
  ASSERT_EQ(::mkdir(work.Join("CONTRIBUTING.md").c_str(), 0755), 0);
  RunOutput r = testsupport::RunBinary({"--format", "plain", "alter"}, env(), work.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("swatch destination \"CONTRIBUTING.md\" is a directory"));
  EXPECT_TRUE(work.Exists("SUPPORT.md"));
  EXPECT_THAT(r.out, HasSubstr("SUPPORT.md")) << "the written file is missing from the partial report";
}

}  // namespace
}  // namespace vestak
