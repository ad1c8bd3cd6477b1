// Crash safety of the owned-fragment writes, shown on the real binary:
// `vestak alter` is killed at the N-th call of one kind of file-system
// step (strace injects SIGKILL), N = 1, 2, ... until a run completes.
// After every kill each owned destination holds its old bytes or its new
// ones (present or absent as before or after), and the next `vestak alter`
// brings every one to its new state.

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/crash.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using testsupport::RunOutput;
using testsupport::TempDir;

constexpr const char* kConfig =
    "languages:\n  rust: false\n  python: true\nmcp:\n  playwright: true\n"
    "swatches:\n  - path: .vestak.yml\n    alteration: never\n";

// Every owned destination this configuration touches.
const std::vector<std::string> kOwned = {
    "just/loader.just", "nix/loader.nix", "nix/hooks.nix",  "nix/hooks/core.nix", "just/vestak.just",
    "nix/quelvarn.nix", "just/python.just", "nix/python.nix", "just/rust.just",   ".mcp.json",
    ".codex/config.toml", "opencode.json", ".pi/mcp.json"};

using State = std::map<std::string, std::optional<std::string>>;

class ManagedCrashTest : public standin::StandinTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testsupport::InitGitRepo(tmpl.path()));
    ASSERT_TRUE(testsupport::SetRemote(tmpl.path(), "origin", server.remote_url()));
    tmpl.WriteFile(".vestak.yml", kConfig);
    // An owned core file to replace and an owned fragment to remove.
    tmpl.WriteFile("just/vestak.just", "# Managed by Vestak: just/vestak.just\nold:\n    true\n");
    tmpl.WriteFile("just/rust.just", "# Managed by Vestak: just/rust.just\n");
    ASSERT_TRUE(testsupport::CommitAll(tmpl.path(), "start"));
    before = state(tmpl);
    auto done = Fresh();
    RunOutput r = testsupport::RunBinary({"alter"}, userEnv(), done->path());
    ASSERT_EQ(r.status, 0) << r.err;
    after = state(*done);
    ASSERT_NE(before, after);
  }

  std::vector<std::string> userEnv() { return testsupport::StandinUserEnv(server, home, {"TMPDIR=" + scratch.path()}); }

  std::unique_ptr<TempDir> Fresh() { return testsupport::CopyTree(tmpl.path()); }

  static State state(const TempDir& dir) {
    State out;
    for (const std::string& path : kOwned) {
      out[path] = dir.Exists(path) ? std::optional<std::string>(dir.ReadFile(path)) : std::nullopt;
    }
    return out;
  }

  TempDir home, tmpl, scratch;
  State before, after;
};

TEST_P(ManagedCrashTest, EveryKillLeavesOldOrNewFilesAndTheNextAlterFinishes) {
  const std::string calls = GetParam();
  int tried = 0;
  bool completed = false;
  for (int n = 1; n <= 200 && !completed && !HasFailure(); ++n) {
    auto dir = Fresh();
    const std::string when = calls + " #" + std::to_string(n);
    testsupport::Strace s{calls, testsupport::KillAt(calls, "SIGKILL", n)};
    s.follow = true;
    RunOutput killed = testsupport::RunVestakTraced(s, {"alter"}, userEnv(), dir->path());
    if (killed.status == 0) {
      completed = true;
      EXPECT_EQ(state(*dir), after) << when << " (not killed)";
      break;
    }
    ASSERT_EQ(killed.status, 137) << when << ": " << killed.err;
    tried++;
    State now = state(*dir);
    for (const std::string& path : kOwned) {
      EXPECT_TRUE(now[path] == before[path] || now[path] == after[path])
          << when << ": " << path << " holds " << now[path].value_or("nothing");
    }
    RunOutput next = testsupport::RunBinary({"alter"}, userEnv(), dir->path());
    ASSERT_EQ(next.status, 0) << when << ": " << next.out << next.err;
    EXPECT_EQ(state(*dir), after) << when << " then alter";
  }
  EXPECT_TRUE(completed) << "the run never got to its end";
  EXPECT_GT(tried, 0);
  std::cout << "[ managed crash ] " << calls << ": " << tried << " kill points tried\n";
}

INSTANTIATE_TEST_SUITE_P(Syscalls, ManagedCrashTest,
                         ::testing::Values("rename,renameat,renameat2", "link,linkat", "unlink,unlinkat"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find(','));
                         });

}  // namespace
}  // namespace vestak
