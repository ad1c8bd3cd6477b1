/*
 * Checks GitDirectoryOf in two ways: against real repositories that git itself reports on, and
 * against made-up git output fed in through a ScopedGitRunner. The fixture builds its repositories
 * under one temporary directory, and the expected paths are spelled from the canonical form of
 * that directory. The fake runs bypass git but go through the same parsing, so they reach answers
 * that a healthy git would not print.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "internal/platform/git_directory.hpp"
#include "internal/platform/git_runner.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::platform {
namespace {

using testsupport::TempDir;

// Resolves links, because the worktree root is compared with the directory as given and a result
// must be link-free; a temporary directory reached through a link would otherwise fail both.
std::string canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// A main repository with a commit, a subdirectory, a linked worktree and
// a repository whose `.git` is a file naming a Git directory elsewhere.
class GitDirectoryTest : public ::testing::Test {
 protected:
  // The order matters: the commit has to exist before `worktree add`, which checks it out. ASSERT
  // ends the set-up at the first failing step, so later steps do not run on a half-made
  // repository.
  void SetUp() override {
    ASSERT_TRUE(testsupport::InitGitRepo(main()));
    tmp.WriteFile("main/sub/file", "x\n");
    ASSERT_TRUE(testsupport::CommitAll(main(), "first"));
    ASSERT_EQ(testsupport::RunGit(main(), {"worktree", "add", "-q", linked()}).status, 0);
    // Runs in the temporary directory rather than in main, since this repository is separate from
    // the other one.
    ASSERT_EQ(testsupport::RunGit(tmp.path(), {"init", "-q", "--separate-git-dir", separate(), pointed()}).status, 0);
  }
  std::string main() const { return canonical(tmp.path()) + "/main"; }
  std::string linked() const { return canonical(tmp.path()) + "/linked"; }
  std::string separate() const { return canonical(tmp.path()) + "/store.git"; }
  std::string pointed() const { return canonical(tmp.path()) + "/pointed"; }

  TempDir tmp;
};

TEST_F(GitDirectoryTest, NamesTheGitDirectoryOfEachKindOfWorktree) {
  struct Case {
    std::string dir;
    bool root;
    std::string want;  // empty: the worktree root is refused
  };
  // The subdirectory is the one directory here whose answer depends on the flag: without it main's
  // Git directory is named, with it the call is refused. A linked worktree has its own directory
  // below main's `.git/worktrees`.
  const std::vector<Case> cases = {
      {main(), false, main() + "/.git"},
      {main(), true, main() + "/.git"},
      {main() + "/sub", false, main() + "/.git"},
      {main() + "/sub", true, ""},
      {linked(), false, main() + "/.git/worktrees/linked"},
      {linked(), true, main() + "/.git/worktrees/linked"},
      {pointed(), false, separate()},
      {pointed(), true, separate()},
  };
  for (const Case& c : cases) {
    Result<std::string> got = GitDirectoryOf(c.dir, {.requireWorktreeRoot = c.root});
    if (c.want.empty()) {
      ASSERT_FALSE(got.ok()) << c.dir;
      const auto* unusable = got.error().As<ErrUnusableGitDirectory>();
      ASSERT_NE(unusable, nullptr) << got.error().Message();
      EXPECT_EQ(unusable->Fault, GitDirectoryFault::kNotWorktreeRoot);
      // The error carries the directory that was asked about, not the top level that git found.
      EXPECT_EQ(unusable->Dir, c.dir);
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.dir << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.dir << (c.root ? " (root required)" : "");
  }
}

// 128 is the status git exits with on a fatal error. It must come through with the flag on or off,
// and not be turned into an ErrUnusableGitDirectory.
TEST_F(GitDirectoryTest, OutsideARepositoryGitsOwnFailureIsReturned) {
  TempDir outside;
  for (bool root : {false, true}) {
    Result<std::string> got = GitDirectoryOf(outside.path(), {.requireWorktreeRoot = root});
    ASSERT_FALSE(got.ok());
    EXPECT_FALSE(got.error().Is<ErrUnusableGitDirectory>()) << got.error().Message();
    EXPECT_EQ(got.error().ExitCode(), 128) << got.error().Message();
  }
}

// What git prints cannot be trusted blindly: a relative path, a path
// through a link, more lines than asked for, or too much output.
TEST_F(GitDirectoryTest, RefusesWhatGitNamesWhenItCannotBeUsed) {
  std::filesystem::create_directory_symlink(main(), tmp.path() + "/alias");
  struct Case {
    std::string out;
    bool root;
    std::optional<GitDirectoryFault> fault;  // none: a plain error
    std::string message;
  };
  const std::string alias = canonical(tmp.path()) + "/alias/.git";
  // With the root required two lines are expected, the Git directory and then the top level, so
  // one line or three are refused as kNotWorktreeRoot. A blank line counts as a path that is not
  // absolute.
  const std::vector<Case> cases = {
      {".git\n", false, GitDirectoryFault::kNotAbsolute, ""},
      {"\n", false, GitDirectoryFault::kNotAbsolute, ""},
      {alias + "\n", false, GitDirectoryFault::kThroughLink, ""},
      {alias + "\n" + main() + "\n", true, GitDirectoryFault::kThroughLink, ""},
      {main() + "/.git\n", true, GitDirectoryFault::kNotWorktreeRoot, ""},
      {main() + "/.git\n" + main() + "\nextra\n", true, GitDirectoryFault::kNotWorktreeRoot, ""},
      {main() + "/.git\n" + main() + "/sub\n", true, GitDirectoryFault::kNotWorktreeRoot, ""},
      {main() + "/.git/\r\n" + main() + "/\r\n", true, std::nullopt, ""},
      {std::string(20000, 'a'), false, std::nullopt, "git metadata output exceeds limit"},
  };
  for (const Case& c : cases) {
    ScopedGitRunner fakeRunner([&](const GitInvocation& cmd) -> Result<ProcessResult> {
      ProcessResult r;
      r.exitCode = 0;
      // Cuts the output as a real run would: of the 20000 bytes in the last case 16384 are kept
      // and the result is marked truncated, which has to become the overflow error.
      r.out = c.out.substr(0, cmd.stdoutLimit());
      r.outTruncated = c.out.size() > cmd.stdoutLimit();
      return r;
    });
    Result<std::string> got = GitDirectoryOf(main(), {.requireWorktreeRoot = c.root});
    // A case with neither a fault nor a message is the one expected to succeed.
    if (!c.fault && c.message.empty()) {
      ASSERT_TRUE(got.ok()) << c.out << ": " << got.error().Message();
      EXPECT_EQ(*got, main() + "/.git") << "trailing slashes and CR LF are cleaned";
      continue;
    }
    ASSERT_FALSE(got.ok()) << c.out;
    const auto* unusable = got.error().As<ErrUnusableGitDirectory>();
    if (c.fault) {
      ASSERT_NE(unusable, nullptr) << c.out << ": " << got.error().Message();
      EXPECT_EQ(unusable->Fault, *c.fault) << c.out;
    } else {
      EXPECT_EQ(unusable, nullptr);
      EXPECT_EQ(got.error().Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace vestak::platform
