// The Dependabot publication of the built binary killed at each of its
// file-system steps (strace fault injection): the destination is never a
// partial file, and the next run publishes it whole.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/crash.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using testsupport::RunOutput;

constexpr const char* kConfig =
    "license: none\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
    "  - path: .github/dependabot.yml\n    alteration: always\n";

std::string readSource(const std::string& rel) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first line of a trace log that calls `name`.
std::string firstCall(const std::string& log, const std::string& name) {
  for (const testsupport::TracedCall& c : testsupport::ReadTrace(log)) {
    if (c.name == name) return c.line;
  }
  return "";
}

class DependabotCrashTest : public standin::StandinTest {
 protected:
  void SetUp() override {
    saved_umask = ::umask(022);
    StandinTest::SetUp();
  }
  void TearDown() override {
    StandinTest::TearDown();
    ::umask(saved_umask);
  }

  std::string project(const std::string& name) {
    const std::string dir = work.Join(name);
    EXPECT_TRUE(testsupport::InitGitRepo(dir));
    work.WriteFile(name + "/.vestak.yml", kConfig);
    return dir;
  }
  RunOutput alter(const std::string& dir, const std::string& log = "", const std::string& inject = "") {
    const std::vector<std::string> args = {"--format", "plain", "alter"};
    if (log.empty()) return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), dir);
    testsupport::Strace s{"mkdirat,renameat2,renameat,openat2,fchmod,fsync,linkat,unlinkat", inject, log};
    s.quiet = true;
    return testsupport::RunVestakTraced(s, args, testsupport::StandinUserEnv(server, home), dir, 60);
  }

  testsupport::TempDir home;
  testsupport::TempDir work;
  mode_t saved_umask = 022;
};

TEST_F(DependabotCrashTest, AKillAtEachStepLeavesNoPartialFile) {
  const std::string full = "# Managed by Vestak: .github/dependabot.yml\n" + readSource("swatches/.github/dependabot.yml");
  // The steps, each the first call of its kind in a run: the private
  // `.github`, its publication, the temporary file's permissions and
  // flush, the link into place and the temporary name's removal.
  const std::string probe = project("probe");
  RunOutput traced = alter(probe, work.Join("probe.log"));
  ASSERT_EQ(traced.status, 0) << traced.err;
  ASSERT_EQ(work.ReadFile("probe/.github/dependabot.yml"), full);
  const std::string log = work.Join("probe.log");
  EXPECT_THAT(firstCall(log, "mkdirat"), HasSubstr(".vestak-dependabot-parent-"));
  EXPECT_THAT(firstCall(log, "renameat2"), HasSubstr("\".github\""));
  EXPECT_THAT(firstCall(log, "linkat"), HasSubstr("dependabot.yml\""));
  EXPECT_THAT(firstCall(log, "unlinkat"), HasSubstr("dependabot.yml.tmp-"));

  int n = 0;
  for (const char* step : {"mkdirat", "renameat2", "fchmod", "fsync", "linkat", "unlinkat"}) {
    SCOPED_TRACE(step);
    const std::string name = "p" + std::to_string(n++);
    const std::string dir = project(name);
    RunOutput killed = alter(dir, work.Join(name + ".log"), std::string(step) + ":signal=SIGKILL:when=1");
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;
    const std::string dest = name + "/.github/dependabot.yml";
    if (work.Exists(dest)) {
      EXPECT_EQ(work.ReadFile(dest), full) << "a partial file";
    }

    RunOutput again = alter(dir);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(work.ReadFile(dest), full);
  }
}

}  // namespace
}  // namespace vestak
