#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cmd/vestak/alter_run.hpp"
#include "cmd/vestak/commands.hpp"
#include "internal/platform/writer.hpp"
#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/pty.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::cmd {
namespace {

using ::testing::ElementsAre;

// The configuration lies in `sub` and not in the project root, so a test can point the command at
// the root to get a missing configuration.
class LocalOnlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.WriteFile("sub/.vestak.yml", "license: MIT\n");
    saved = applyLocal;
    // The lambda captures the fixture, so it must not stay in the global once the test ends;
    // TearDown puts the saved function back.
    applyLocal = [this](const config::Config* cfg, const std::string& dir, const std::vector<std::string>& paths) {
      EXPECT_NE(cfg, nullptr);
      gotDir = dir;
      gotPaths = paths;
      return next;
    };
  }
  void TearDown() override { applyLocal = saved; }

  AlterCmd command(std::vector<std::string> paths) {
    AlterCmd cmd;
    cmd.LocalOnly = true;
    cmd.Path = std::move(paths);
    cmd.Directory = project.Join("sub");
    cmd.stdoutWriter = &out;
    cmd.stderrWriter = &err;
    // The plain format is fixed so that the output can be compared as exact text.
    cmd.output = vestak::output::Policy::New(&out, &err, std::string(vestak::output::kFormatPlain));
    return cmd;
  }

  testsupport::TempDir project;
  platform::StringWriter out, err;
  ApplyLocalFunc saved;
  localrefresh::LocalRefreshResult next;
  std::string gotDir;
  std::vector<std::string> gotPaths;
};

// `next` is left at its default, with no paths and no error, which stands for a refresh that found
// everything up to date.
TEST_F(LocalOnlyTest, NothingRewrittenPrintsNoLocalChanges) {
  AlterCmd cmd = command({"just/vestak.just"});
  Error e = cmd.Run();
  EXPECT_FALSE(e) << e.Message();
  EXPECT_EQ(out.str(), "no local changes\n");
  EXPECT_EQ(gotDir, project.Join("sub"));
  EXPECT_THAT(gotPaths, ElementsAre("just/vestak.just"));
}

TEST_F(LocalOnlyTest, RewrittenPathsAreListedInOrder) {
  // Two of the three requested paths come back. The third must not appear in the output, and the
  // order is that of the refresh result.
  next.value = {"nix/hooks/go.nix", "just/vestak.just"};
  AlterCmd cmd = command({"nix/hooks/go.nix", "just/vestak.just", ".github/dependabot.yml"});
  Error e = cmd.Run();
  EXPECT_FALSE(e) << e.Message();
  EXPECT_EQ(out.str(), "updated nix/hooks/go.nix\nupdated just/vestak.just\n");
}

TEST_F(LocalOnlyTest, AFailurePartWayStillPrintsWhatWasRewritten) {
  next.value = {"nix/hooks/go.nix"};
  next.err = Error::New("local-only destination \"just/vestak.just\" changed after preflight");
  AlterCmd cmd = command({"nix/hooks/go.nix", "just/vestak.just"});
  Error e = cmd.Run();
  EXPECT_EQ(e.Message(), "local-only destination \"just/vestak.just\" changed after preflight");
  EXPECT_EQ(out.str(), "updated nix/hooks/go.nix\n");

  // `next.err` is still set from the first half. Clearing the paths leaves a failure with nothing
  // rewritten, the one case in which runLocal skips printing.
  out.clear();
  next.value.clear();
  AlterCmd again = command({"just/vestak.just"});
  EXPECT_TRUE(again.Run());
  EXPECT_EQ(out.str(), "") << "nothing is printed when nothing was rewritten before the failure";
}

TEST_F(LocalOnlyTest, AMissingConfigIsTheLoaderErrorUnchanged) {
  AlterCmd cmd = command({"just/vestak.just"});
  cmd.Directory = project.path();
  Error e = cmd.Run();
  ASSERT_TRUE(e);
  // The message must start with the loader's own words, which shows that the hint about `vestak
  // fit` is not added on this road. The empty gotPaths below shows that the refresh was not
  // reached.
  EXPECT_EQ(e.Message().rfind("reading config: ", 0), 0u) << e.Message();
  EXPECT_TRUE(gotPaths.empty());
}

// Calls alter::ApplyLocal directly, without the fixture. A null configuration and an empty path
// list share one message; an unsupported path and a repeated one each have their own.
TEST(ApplyLocalDefault, RefusesEveryPathAfterTheConfigCheck) {
  config::Config cfg;
  localrefresh::LocalRefreshResult none = alter::ApplyLocal(&cfg, ".", {});
  EXPECT_EQ(none.err.Message(), "local-only alteration requires a config and at least one path");
  localrefresh::LocalRefreshResult absent = alter::ApplyLocal(nullptr, ".", {"just/vestak.just"});
  EXPECT_EQ(absent.err.Message(), "local-only alteration requires a config and at least one path");
  localrefresh::LocalRefreshResult other = alter::ApplyLocal(&cfg, ".", {"README.md"});
  EXPECT_EQ(other.err.Message(), "path \"README.md\" is not supported by local-only alteration");
  localrefresh::LocalRefreshResult twice = alter::ApplyLocal(&cfg, ".", {"just/vestak.just", "just/vestak.just"});
  EXPECT_EQ(twice.err.Message(), "duplicate local-only path \"just/vestak.just\"");
  EXPECT_TRUE(twice.value.empty());
}

/// Runs in the project directory for the length of a test.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir) {
    char buf[4096];
    // If the current directory cannot be read, old_ stays empty and the destructor leaves the
    // working directory alone.
    if (::getcwd(buf, sizeof buf)) old_ = buf;
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~ScopedChdir() {
    if (!old_.empty()) static_cast<void>(::chdir(old_.c_str()));
  }

 private:
  std::string old_;
};

class AlterProgressTest : public standin::StandinEnvTest {};

TEST_F(AlterProgressTest, SlowStagesShowOnTheTerminalAndAFailureEndsTheLine) {
  testsupport::TempDir project;
  ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
  ASSERT_TRUE(testsupport::SetRemote(project.path(), "origin", server.remote_url()));
  project.WriteFile(".vestak.yml", "license: MIT\n");
  set("TERM", "xterm");
  // The 401 answer makes the authentication stage fail, which is the failure the test follows up
  // to the screen.
  server.Script("GET", "/user", {{401, {}, R"({"message":"Bad credentials"})", 900}});
  expect_no_violations = false;

  testsupport::PseudoTerminal pty(100, 24);
  platform::FdWriter terminal(pty.fd());
  vestak::output::Policy policy = vestak::output::Policy::New(&terminal, &terminal, "auto");
  Error err;
  {
    // The inner scope restores the working directory before the checks run and before the
    // temporary project is removed.
    ScopedChdir here(project.path());
    err = runAlterWithOptions(stage::ApplyMode::ModePreview, policy, false);
  }
  ASSERT_TRUE(err);
  EXPECT_THAT(err.Message(), ::testing::HasSubstr("verifying GitHub authentication: HTTP 401"));
  // The capitalised stage label can only come from the progress. The report's presence shows that
  // the engine was reached, as the earlier failure returns print no report.
  std::string shown = pty.ReadAvailable();
  EXPECT_THAT(shown, ::testing::HasSubstr("Verifying GitHub authentication")) << shown;
  // The partial report follows the progress line.
  EXPECT_THAT(shown, ::testing::HasSubstr("baste")) << shown;
}

}  // namespace
}  // namespace vestak::cmd
