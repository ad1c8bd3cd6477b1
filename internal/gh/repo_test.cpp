/*
 * Checks which repository RepoContextAt picks for a directory, using real git repositories whose
 * remotes and settings each test adds before it asks. A remote counts only if its host is known,
 * and known hosts come from github.com, the hosts.yml written in SetUp and GH_HOST. Among those
 * the name decides, unless a gh-resolved entry overrides it. The last test checks the ranking of
 * names by itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/repo.hpp"
#include "internal/gh/run_program.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::gh {
namespace {

/// A real git working tree with the given remotes, in an environment whose
/// known hosts are the public host and ghe.example.
class RepoContextTest : public ::testing::Test {
 protected:
  // The environment is prepared before the first git command, because the child process inherits
  // it.
  void SetUp() override {
    set("HOME", home.path());
    set("GH_CONFIG_DIR", home.Join("gh"));
    // Values from the developer's shell would change the results: GH_HOST the default host,
    // GIT_DIR the repository that git works on.
    for (const char* name : {"GH_HOST", "GH_TOKEN", "GITHUB_TOKEN", "XDG_CONFIG_HOME", "GIT_DIR", "GIT_WORK_TREE"}) {
      set(name, std::nullopt);
    }
    set("GIT_CONFIG_NOSYSTEM", "1");
    home.WriteFile("gh/hosts.yml", "ghe.example:\n    oauth_token: t\n");
    git({"init", "-q", repo.path()});
  }
  // A failed ASSERT leaves only this helper, not the calling test, which runs on and may report
  // further failures.
  void git(std::vector<std::string> args) {
    std::vector<std::string> argv = {"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = runProgram(argv);
    ASSERT_TRUE(r.ok()) << r.error().Message();
  }
  void remote(const std::string& name, const std::string& url) { git({"-C", repo.path(), "remote", "add", name, url}); }
  void set(const std::string& name, const std::optional<std::string>& value) {
    env_.Set(name.c_str(), value ? value->c_str() : nullptr);
  }
  // Records a failure and then returns an empty result, so callers never dereference a failed one.
  RepoContextResult context() {
    auto r = RepoContextAt(repo.path());
    EXPECT_TRUE(r.ok()) << r.error().Message();
    return r.ok() ? *r : RepoContextResult{};
  }

  testsupport::TempDir home;
  testsupport::TempDir repo;
  testsupport::ScopedEnv env_;
};

std::string str(const RepoContextResult& r) { return r.found ? r.host + "/" + r.owner + "/" + r.name : "(none)"; }

TEST_F(RepoContextTest, OriginWinsOverUpstream) {
  remote("upstream", "https://github.com/up/stream.git");
  remote("origin", "https://github.com/octo/hello.git");
  EXPECT_EQ(str(context()), "github.com/octo/hello");
}

// Both first remotes rank 0, so the first one listed wins. Then upstream with rank 1 and GitHub
// with rank 2, matched without regard to case, each take over.
TEST_F(RepoContextTest, PriorityOrderAndFirstOfEquals) {
  remote("zfork", "https://github.com/fork/one.git");
  remote("amirror", "https://github.com/mirror/two.git");
  // git lists remotes sorted by name: amirror first.
  EXPECT_EQ(str(context()), "github.com/mirror/two");
  remote("upstream", "https://github.com/up/three.git");
  EXPECT_EQ(str(context()), "github.com/up/three");
  remote("GitHub", "https://github.com/gh/four.git");
  EXPECT_EQ(str(context()), "github.com/gh/four");
}

// The host filter comes before the ranking: origin would win by name but is on an unknown host.
TEST_F(RepoContextTest, UnknownHostsAreSkipped) {
  remote("origin", "https://gitlab.example/octo/hello.git");
  remote("upstream", "https://ghe.example/team/tool.git");
  EXPECT_EQ(str(context()), "ghe.example/team/tool");
}

// With no usable remote, the best ranked one is reported for the error text: origin with rank 3,
// ahead of fork and mirror with 0.
TEST_F(RepoContextTest, RemotesOnlyOnUnknownHostsAreNamedNotFound) {
  remote("fork", "https://gitlab.example/fork/hello.git");
  remote("origin", "git@ghe.other:octo/hello.git");
  remote("mirror", "https://ghe.third:8443/octo/hello.git");
  RepoContextResult ctx = context();
  EXPECT_EQ(str(ctx), "(none)");
  EXPECT_EQ(ctx.host, "");
  EXPECT_EQ(ctx.unknown_remote, "origin");
  EXPECT_EQ(ctx.unknown_host, "ghe.other");
  EXPECT_EQ(CheckRemoteHost(ctx).Message(),
            "the remote \"origin\" is on \"ghe.other\", which is not a known GitHub host: set GH_HOST=ghe.other, or "
            "run 'gh auth login --hostname ghe.other'");
  // One remote on a known host is enough.
  remote("upstream", "https://ghe.example/team/tool.git");
  ctx = context();
  EXPECT_EQ(str(ctx), "ghe.example/team/tool");
  EXPECT_FALSE(CheckRemoteHost(ctx));
}

// The short form has no scheme and separates host and path by a colon. Both spellings must give
// the same parts, without the .git ending.
TEST_F(RepoContextTest, ShortFormAndGitPlusSSH) {
  remote("origin", "git@github.com:octo/hello.git");
  EXPECT_EQ(str(context()), "github.com/octo/hello");
  git({"-C", repo.path(), "remote", "set-url", "origin", "git+ssh://git@github.com/octo/plus.git"});
  EXPECT_EQ(str(context()), "github.com/octo/plus");
}

// The alias "work" is no known host by itself; it counts only after the SSH configuration under
// the test's HOME maps it to github.com.
TEST_F(RepoContextTest, SSHAliasFromTheUserConfiguration) {
  home.WriteFile(".ssh/config", "Host work\n  HostName github.com\n  User git\n");
  remote("origin", "work:octo/aliased.git");
  EXPECT_EQ(str(context()), "github.com/octo/aliased");
}

// The port is part of the host's identity: GH_HOST makes the pair known, and the result keeps it.
TEST_F(RepoContextTest, PortStaysWithAWebRemote) {
  set("GH_HOST", "127.0.0.1:4443");
  remote("origin", "https://127.0.0.1:4443/octo/hello.git");
  EXPECT_EQ(str(context()), "127.0.0.1:4443/octo/hello");
}

// The value base selects its own remote, even against origin with the highest rank.
TEST_F(RepoContextTest, ResolvedBaseRemoteWins) {
  remote("origin", "https://github.com/fork/hello.git");
  remote("upstream", "https://github.com/octo/hello.git");
  git({"-C", repo.path(), "config", "remote.upstream.gh-resolved", "base"});
  EXPECT_EQ(str(context()), "github.com/octo/hello");
}

// A value without a host takes the default host, not that of the remote it is stored under: origin
// is on github.com, yet the first answer is ghe.example.
TEST_F(RepoContextTest, ResolvedShortNameTakesTheDefaultHost) {
  remote("origin", "https://github.com/fork/hello.git");
  git({"-C", repo.path(), "config", "remote.origin.gh-resolved", "other/place"});
  // hosts.yml configures only ghe.example, so that is the default host.
  EXPECT_EQ(str(context()), "ghe.example/other/place");
  set("GH_HOST", "github.com");
  EXPECT_EQ(str(context()), "github.com/other/place");
}

// One value names an unknown host, the other belongs to a remote that has no URL. Both are passed
// over without an error.
TEST_F(RepoContextTest, UnusableResolvedValuesLeaveTheBestRemote) {
  remote("origin", "https://github.com/octo/hello.git");
  git({"-C", repo.path(), "config", "remote.origin.gh-resolved", "gitlab.example/a/b"});
  git({"-C", repo.path(), "config", "remote.gone.gh-resolved", "base"});
  EXPECT_EQ(str(context()), "github.com/octo/hello");
}

// Having no remote differs from having one on an unknown host: there is nothing to name, so
// CheckRemoteHost returns no error.
TEST_F(RepoContextTest, NoRemoteIsNotFoundAndNoError) {
  EXPECT_EQ(str(context()), "(none)");
  EXPECT_FALSE(CheckRemoteHost(context()));
  testsupport::TempDir plain;  // not a git working tree at all
  auto r = RepoContextAt(plain.path());
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->found);
  EXPECT_EQ(r->host, "");
}

// A path that is no directory is an error, unlike a directory without a repository.
TEST_F(RepoContextTest, PathErrors) {
  repo.WriteFile("file", "x");
  auto file = RepoContextAt(repo.Join("file"));
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().Message(), "accessing directory \"" + repo.Join("file") + "\": not a directory");
  auto missing = RepoContextAt(repo.Join("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(), "accessing directory \"" + repo.Join("missing") + "\": stat " +
                                           repo.Join("missing") + ": no such file or directory");
}

// The repository has no remotes, so the answer can come only from the replaced function.
TEST_F(RepoContextTest, ReplaceableRemoteLookup) {
  auto saved = remoteLookup;
  remoteLookup = [](const std::string&) -> Result<Repository> { return Repository{"ghe.example", "a", "b"}; };
  auto r = RepoContextAt(repo.path());
  // Restored before the check, since the variable outlives this test and later ones need the real
  // lookup.
  remoteLookup = saved;
  EXPECT_EQ(str(*r), "ghe.example/a/b");
}

// Names are compared without regard to case, and a name outside the three known ones ranks 0.
TEST(RemotePriorityTest, Names) {
  EXPECT_EQ(remotePriority("origin"), 3);
  EXPECT_EQ(remotePriority("ORIGIN"), 3);
  EXPECT_EQ(remotePriority("github"), 2);
  EXPECT_EQ(remotePriority("upstream"), 1);
  EXPECT_EQ(remotePriority("fork"), 0);
}

}  // namespace
}  // namespace vestak::gh
