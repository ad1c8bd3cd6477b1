/*
 * Checks what each git policy puts into the environment, arguments and limits of a command, and
 * how runners are swapped. The fixture plants known variables in the process environment, because
 * GitEnvironment and GitCommand read it at the time of the call. Most checks inspect the prepared
 * command without running it. The last two tests run real git as well as fakes, and so need git on
 * PATH.
 */
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/platform/git_runner.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::platform {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

bool Holds(const std::vector<std::string>& env, const std::string& entry) {
  return std::find(env.begin(), env.end(), entry) != env.end();
}

// Matches the name up to its "=", whatever the value, so a longer name with the same beginning
// does not count.
bool Names(const std::vector<std::string>& env, const std::string& name) {
  return std::any_of(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
}

class GitPolicyTest : public ::testing::Test {
 protected:
  // The cleared variables are given a value first, since their absence from the result proves
  // something only if they were there to drop.
  void SetUp() override {
    for (const std::string& name : GitClearedVariables()) env.Set(name.c_str(), "secret");
    env.Set("GIT_DIR", "/elsewhere/.git");
    env.Set("HOME", "/home/someone");
    env.Set("GH_HOST", "example.com");
    // Trust settings of the machine running the tests would add http.ssl options to the confined
    // command and upset the checks of its arguments.
    env.Set("SSL_CERT_FILE", nullptr);
    env.Set("SSL_CERT_DIR", nullptr);
  }
  testsupport::ScopedEnv env;
};

TEST_F(GitPolicyTest, EveryPolicyClearsTheCredentialsAndKeepsWhatItNeeds) {
  struct Case {
    GitPolicy policy;
    bool keepsGitVariables;
    bool keepsHome;
    std::vector<std::string> added;
  };
  // `added` lists the entries in the order GitEnvironment appends them, because the end of the
  // environment is compared as a sequence.
  const Case cases[] = {
      {GitPolicy::kRepository, true, true, {}},
      {GitPolicy::kMetadata, false, true,
       {"GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null", "GIT_OPTIONAL_LOCKS=0", "GIT_TERMINAL_PROMPT=0"}},
      {GitPolicy::kConfined, false, false,
       {"GIT_TERMINAL_PROMPT=0", "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null", "HOME=/tmp/w"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> e = GitEnvironment(c.policy, "/tmp/w");
    // For kRepository the list of cleared names is the sole filter, so a name missing from it
    // would show up here.
    for (const std::string& name : GitClearedVariables()) EXPECT_FALSE(Names(e, name)) << name;
    EXPECT_EQ(Holds(e, "GIT_DIR=/elsewhere/.git"), c.keepsGitVariables);
    EXPECT_EQ(Holds(e, "HOME=/home/someone"), c.keepsHome);
    EXPECT_TRUE(Holds(e, "GH_HOST=example.com"));
    // Keeps the iterator arithmetic below inside the vector. For kRepository the compared tail is
    // empty.
    ASSERT_GE(e.size(), c.added.size());
    EXPECT_EQ(std::vector<std::string>(e.end() - long(c.added.size()), e.end()), c.added);
  }
}

TEST_F(GitPolicyTest, OnlyTheConfinedGitGetsFixedConfigurationAndTheRunsTrust) {
  GitInvocation bare = GitCommand(GitPolicy::kConfined, "/d", {"ls-remote"}, std::chrono::seconds(1),
                                  std::chrono::seconds(1));
  EXPECT_THAT(bare.argv(), Contains("http.followRedirects=false"));
  // rfind with position 0 matches at the start of the argument only.
  for (const auto& a : bare.argv()) EXPECT_EQ(a.rfind("http.ssl", 0), std::string::npos) << a;

  env.Set("SSL_CERT_FILE", "/trust/ca.pem");
  env.Set("SSL_CERT_DIR", "/trust/dir");
  env.Set("CURL_CA_BUNDLE", "/not/this.pem");
  GitInvocation trusting = GitCommand(GitPolicy::kConfined, "/d", {"ls-remote"}, std::chrono::seconds(1),
                                      std::chrono::seconds(1));
  // Seven arguments: two "-c" pairs for trust, then "-C", the directory and the subcommand. This
  // also pins that configuration comes before the subcommand.
  std::vector<std::string> tail(trusting.argv().end() - 7, trusting.argv().end());
  EXPECT_THAT(tail, ElementsAre("-c", "http.sslCAInfo=/trust/ca.pem", "-c", "http.sslCAPath=/trust/dir", "-C", "/d",
                                "ls-remote"));
  // CURL_CA_BUNDLE is not among the variables turned into configuration, so its path must not
  // appear in any argument.
  for (const auto& a : trusting.argv()) EXPECT_EQ(a.find("/not/this.pem"), std::string::npos);

  // The trust variables are still set here, which shows that these two policies ignore them when
  // building arguments.
  for (GitPolicy p : {GitPolicy::kRepository, GitPolicy::kMetadata}) {
    GitInvocation cmd = GitCommand(p, "/d", {"remote", "-v"}, std::chrono::seconds(1), std::chrono::seconds(1));
    EXPECT_THAT(cmd.argv(), ElementsAre("git", "-C", "/d", "remote", "-v"));
  }
}

TEST_F(GitPolicyTest, EveryCallHasADeadlineAndOutputCaps) {
  for (GitPolicy p : {GitPolicy::kRepository, GitPolicy::kMetadata, GitPolicy::kConfined}) {
    GitInvocation cmd = GitCommand(p, "/d", {"status"}, std::chrono::milliseconds(0), std::chrono::seconds(2));
    // A limit already passed still kills at once rather than never.
    EXPECT_EQ(cmd.timeout(), std::chrono::milliseconds(1));
    EXPECT_EQ(cmd.waitDelay(), std::chrono::seconds(2));
    // Upper bounds rather than exact values. For kConfined the stdout cap is the default of
    // ProcessOptions, so raising that default above 64 MiB would fail here.
    EXPECT_LE(cmd.stdoutLimit(), size_t(64) << 20);
    EXPECT_LE(cmd.stderrLimit(), size_t(64) << 10);
  }
}

TEST_F(GitPolicyTest, TheRunnerCanBeReplacedAndTheRealOneRunsGit) {
  testsupport::TempDir dir;
  // Runs before any guard is made, so it goes through the default runner.
  auto real = RunGit(GitCommand(GitPolicy::kRepository, dir.path(), {"--version"}, std::chrono::seconds(10),
                                std::chrono::seconds(1)));
  ASSERT_TRUE(real.ok()) << real.error().Message();
  EXPECT_EQ(real->out.rfind("git version ", 0), 0u) << real->out;

  // Declared before the guard, whose runner holds a reference to it, so that it outlives that
  // runner.
  std::vector<std::string> seen;
  ScopedGitRunner fakeRunner([&](const GitInvocation& cmd) -> Result<ProcessResult> {
    seen = cmd.argv();
    ProcessResult r;
    r.exitCode = 0;
    r.out = "fake\n";
    return r;
  });
  // The directory "/d" need not exist, as the fake starts no process.
  auto fake = RunGit(GitCommand(GitPolicy::kMetadata, "/d", {"status"}, std::chrono::seconds(1), std::chrono::seconds(1)));
  ASSERT_TRUE(fake.ok());
  EXPECT_EQ(fake->out, "fake\n");
  EXPECT_THAT(seen, ElementsAre("git", "-C", "/d", "status"));
}

// A runner put in place for a scope sees the adjusted command, and each
// guard puts back the runner before it: the inner fake, then the real git.
TEST_F(GitPolicyTest, AGuardPutsThePreviousRunnerBack) {
  testsupport::TempDir dir;
  // Uses all four adjusters of GitInvocation, so that a fake can echo them back and the same
  // command can be run at each nesting level.
  auto version = [&] {
    GitInvocation cmd = GitCommand(GitPolicy::kRepository, dir.path(), {"--version"}, std::chrono::seconds(10),
                                   std::chrono::seconds(1));
    cmd.CapStdout(7);
    cmd.CapStderr(3);
    cmd.AddEnvironment("VESTAK_PROBE=1");
    cmd.SetStdin("in");
    return RunGit(cmd);
  };
  // The inner lambda copies the text, because the parameter is gone once fakeSaying has returned.
  auto fakeSaying = [](std::string text) {
    return [text](const GitInvocation& cmd) -> Result<ProcessResult> {
      ProcessResult r;
      r.exitCode = 0;
      // The added variable is read with back(), which relies on AddEnvironment appending after the
      // policy's entries.
      r.out = text + " " + std::to_string(cmd.stdoutLimit()) + " " + std::to_string(cmd.stderrLimit()) + " " +
              cmd.stdinData().value_or("-") + " " + cmd.env().back();
      return r;
    };
  };
  {
    ScopedGitRunner outer(fakeSaying("outer"));
    {
      ScopedGitRunner inner(fakeSaying("inner"));
      auto got = version();
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(got->out, "inner 7 3 in VESTAK_PROBE=1");
    }
    auto got = version();
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->out, "outer 7 3 in VESTAK_PROBE=1");
    {
      // A null runner makes an empty std::function, which RunGit answers with an error. It must
      // not fall back to the outer fake.
      ScopedGitRunner none(nullptr);
      auto failed = version();
      ASSERT_FALSE(failed.ok());
      EXPECT_EQ(failed.error().Message(), "running git: no git runner");
    }
  }
  // With the guards gone the default runner is back. The cap of 7 bytes cuts "git version ..." to
  // "git ver" and sets the truncation flag.
  auto real = version();
  ASSERT_TRUE(real.ok()) << real.error().Message();
  EXPECT_EQ(real->out, "git ver");
  EXPECT_TRUE(real->outTruncated);
}

}  // namespace
}  // namespace vestak::platform
