/*
 * Runs the backups against a real Git repository in a temporary directory, and checks blob ids
 * against fixed values. Each backup test changes or adds files after the first commit, asks for
 * backups as a run would before replacing them, and compares the kept list with what is on disk.
 * The replace itself is not made, so the originals stay in place throughout.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/projecttree/user_backups.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::projecttree {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(GitBlobIDTest, MatchesTheIdGitGivesTheSameBytes) {
  // Even empty content has an id, since the header "blob 0" and its NUL are hashed.
  EXPECT_EQ(gitBlobID(""), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
  EXPECT_EQ(gitBlobID("hello\n"), "ce013625030ba8dba906f756967f9e9ca394464a");
}

// Starts each test with two committed files, one of them in a subdirectory. What a test writes
// afterwards therefore differs from HEAD or is unknown to it.
class UserBackupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InitGitRepo(dir_.path()));
    dir_.WriteFile("docs/guide.md", "committed\n");
    dir_.WriteFile("notes.md", "committed notes\n");
    ASSERT_TRUE(testsupport::CommitAll(dir_.path(), "start"));
    auto r = platform::RootFS::Open(dir_.path());
    ASSERT_TRUE(r.ok()) << r.error().Message();
    root_ = std::move(*r);
  }
  testsupport::TempDir dir_;
  platform::RootFS root_;
};

// Committed bytes, in a directory too, need no copy; changed and untracked
// bytes get one, and a preview writes none.
TEST_F(UserBackupsTest, OnlyBytesOutsideTheLastCommitAreCopied) {
  dir_.WriteFile("notes.md", "changed notes\n");
  dir_.WriteFile("new.md", "untracked\n");
  // The preview goes first, so the absence of ".git/vestak" proves that it wrote nothing. Each
  // pass needs a new userBackups, because an object keeps its list and Git's answers.
  for (bool write : {false, true}) {
    userBackups backups(dir_.path());
    backups.consider({"docs/guide.md", "notes.md", "new.md", "missing.md"});
    for (const char* path : {"docs/guide.md", "notes.md", "new.md", "missing.md"}) {
      Error err = backups.keepBeforeReplace(root_, path, write);
      ASSERT_FALSE(err) << path << ": " << err.Message();
    }
    // Of the four paths, the guide matches its commit and "missing.md" has nothing to copy; the
    // other two remain, in the order of the calls.
    ASSERT_EQ(backups.kept().size(), 2u) << write;
    EXPECT_EQ(backups.kept()[0].path, "notes.md");
    EXPECT_EQ(backups.kept()[1].path, "new.md");
    if (!write) {
      EXPECT_EQ(backups.kept()[0].location, "\".git/vestak/backups/\"");
      EXPECT_FALSE(dir_.Exists(".git/vestak"));
      EXPECT_THAT(backups.guidance(false), HasSubstr("a copy will be kept in \".git/vestak/backups/\""));
      continue;
    }
    EXPECT_EQ(dir_.ReadFile(backups.kept()[0].location), "changed notes\n");
    EXPECT_EQ(dir_.ReadFile(backups.kept()[1].location), "untracked\n");
    EXPECT_THAT(backups.kept()[0].location, ::testing::StartsWith(".git/vestak/backups/"));
  }
}

TEST_F(UserBackupsTest, ARunNeverWritesOverAnEarlierRunsBackups) {
  dir_.WriteFile("notes.md", "first\n");
  userBackups first(dir_.path());
  ASSERT_FALSE(first.keepBeforeReplace(root_, "notes.md", true));
  dir_.WriteFile("notes.md", "second\n");
  // A second object stands for a second run. Both may start within the same second, in which case
  // the numbered directory name keeps them apart.
  userBackups second(dir_.path());
  ASSERT_FALSE(second.keepBeforeReplace(root_, "notes.md", true));
  ASSERT_EQ(first.kept().size(), 1u);
  ASSERT_EQ(second.kept().size(), 1u);
  EXPECT_NE(first.kept()[0].location, second.kept()[0].location);
  EXPECT_EQ(dir_.ReadFile(first.kept()[0].location), "first\n");
  EXPECT_EQ(dir_.ReadFile(second.kept()[0].location), "second\n");
}

TEST_F(UserBackupsTest, ALinkNeedsNoCopy) {
  ASSERT_EQ(::symlink("notes.md", dir_.Join("link.md").c_str()), 0);
  userBackups backups(dir_.path());
  // The link is untracked, so it is its type and not Git's answer that spares it a copy.
  ASSERT_FALSE(backups.keepBeforeReplace(root_, "link.md", true));
  EXPECT_THAT(backups.kept(), IsEmpty());
  EXPECT_EQ(backups.guidance(true), "");
}

}  // namespace
}  // namespace vestak::projecttree
