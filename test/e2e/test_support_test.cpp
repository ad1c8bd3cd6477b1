// The helpers every end-to-end test stands on: running the built binary
// and making real git repositories.

#include <gtest/gtest.h>

#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::testsupport {
namespace {

// The expected output is the exact version line, so this test has to change together with the
// program's version.
TEST(TestSupportTest, RunBinaryRunsTheBuiltProgram) {
  RunOutput r = RunBinary({"--version"}, MinimalEnv());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0.8.2\n");
  EXPECT_FALSE(r.timedOut);
}

TEST(TestSupportTest, RunCommandPassesInputDirectoryAndEnvironment) {
  TempDir dir;
  // Each input comes back by its own way: standard input and X on standard output, the directory
  // on standard error, and 4 as the exit status.
  RunOutput r = RunCommand({"/bin/sh", "-c", "cat; printf '%s' \"$X\"; pwd -P >&2; exit 4"},
                           MinimalEnv({"X=set"}), dir.path(), std::string("in|"));
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "in|set");
  char real[4096];
  // `pwd -P` prints the path with links resolved, so the expected path must be resolved too, in
  // case the temporary directory lies below a link.
  ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(r.err, std::string(real) + "\n");
}

TEST(TestSupportTest, InitGitRepoMakesACommittableRepositoryOnMain) {
  TempDir dir;
  const std::string repo = dir.Join("repo");
  ASSERT_TRUE(InitGitRepo(repo));
  dir.WriteFile("repo/README.md", "hello\n");
  ASSERT_TRUE(CommitAll(repo, "first"));
  // HEAD resolves to a branch name here only once a commit exists, hence the commit before it.
  RunOutput branch = RunGit(repo, {"rev-parse", "--abbrev-ref", "HEAD"});
  EXPECT_EQ(branch.out, "main\n");
  RunOutput author = RunGit(repo, {"log", "-1", "--format=%an <%ae>"});
  EXPECT_EQ(author.out, "Vestak Test <vestak-test@example.com>\n");
}

// The second call meets an existing "origin", a case in which a bare `git remote add` would fail.
TEST(TestSupportTest, SetRemoteAddsAndReplaces) {
  TempDir dir;
  ASSERT_TRUE(InitGitRepo(dir.path()));
  ASSERT_TRUE(SetRemote(dir.path(), "origin", "https://127.0.0.1:1/owner/one.git"));
  ASSERT_TRUE(SetRemote(dir.path(), "origin", "https://127.0.0.1:1/owner/two.git"));
  RunOutput url = RunGit(dir.path(), {"remote", "get-url", "origin"});
  EXPECT_EQ(url.out, "https://127.0.0.1:1/owner/two.git\n");
}

}  // namespace
}  // namespace vestak::testsupport
