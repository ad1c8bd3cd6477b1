/*
 * Sends real signals to forked children and checks in the parent which files are left, then tests
 * refused registration and tree removal inside the test process itself. The signal tests fork
 * through runChild because a fatal signal ends the process that receives it, while the TempDir has
 * to outlive it. A child that fails a setup step leaves with its own exit code, which the parent
 * tells apart from a death by signal.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "internal/files/write_access.hpp"
#include "internal/platform/temp_cleanup.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::platform {
namespace {

using files::detail::writeKey;
using testsupport::TempDir;

// Runs `body` in a child process and reports how the child ended.
template <class Body>
int runChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    // _Exit runs no destructors, so the child never tears down the TempDir it copied from the
    // parent, which still has to look into that directory.
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Creates "<name>" registered and "<name>.kept" registered then released,
// and sends itself `sig`.
void createAndSignal(const std::string& dir, int sig) {
  auto root = RootFS::Open(dir);
  if (!root.ok()) std::_Exit(10);
  // Both must stay in scope until the signal, since a destructor would release the registration
  // and the file would survive.
  CleanupRegistration live, released;
  auto a = CreateRegisteredTemporary(writeKey(), *root, "sub/a.tmp", 0600, live);
  auto b = CreateRegisteredTemporary(writeKey(), *root, "b.tmp", 0600, released);
  if (!a.ok() || !b.ok()) std::_Exit(11);
  released.Release();
  // Two registered less one released gives 1; this also needs the parent to hold no registration
  // at the fork, as the child inherits its memory.
  if (RegisteredTemporaryCount() != 1) std::_Exit(12);
  ::kill(::getpid(), sig);
  std::_Exit(13);  // not reached: the signal ends the child
}

class TempCleanupTest : public ::testing::TestWithParam<int> {};

TEST_P(TempCleanupTest, AFatalSignalRemovesRegisteredFilesAndStillEndsTheProcess) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.Join("sub").c_str(), 0755), 0);
  const int sig = GetParam();
  int status = runChild([&] { createAndSignal(dir.path(), sig); });
  // The printed exit status is one of the codes 10 to 13 above and names the step that failed.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), sig);
  EXPECT_FALSE(dir.Exists("sub/a.tmp")) << "registered file left behind";
  EXPECT_TRUE(dir.Exists("b.tmp")) << "a released file is not ours to remove";
}

INSTANTIATE_TEST_SUITE_P(Signals, TempCleanupTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// A second name goes on a signal only while the file has another one.
TEST(TempCleanup, ASecondNameIsRemovedOnlyWhileTheFileHasAnother) {
  TempDir dir;
  dir.WriteFile("shared", "bytes");
  dir.WriteFile("moved", "old bytes");
  int status = runChild([&] {
    auto root = RootFS::Open(dir.path());
    CleanupRegistration shared, alone;
    if (!root.ok() || LinkRegisteredSecondName(writeKey(), *root, "shared", *root, "shared.second", shared) ||
        LinkRegisteredSecondName(writeKey(), *root, "moved", *root, "moved.second", alone)) {
      std::_Exit(11);
    }
    // The replace of "moved": its second name now holds the old bytes alone.
    if (root->RemoveFile(writeKey(), "moved")) std::_Exit(12);
    ::kill(::getpid(), SIGINT);
    std::_Exit(13);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  // At the signal "shared" still has two names, so its second one goes; "moved.second" is the last
  // name of its file and stays.
  EXPECT_FALSE(dir.Exists("shared.second"));
  EXPECT_EQ(dir.ReadFile("shared"), "bytes");
  EXPECT_EQ(dir.ReadFile("moved.second"), "old bytes");
}

TEST(TempCleanup, AnIgnoredSignalStaysIgnored) {
  TempDir dir;
  int status = runChild([&] {
    ::signal(SIGHUP, SIG_IGN);
    // SIGHUP is already ignored here because the disposition at the first registration is the one
    // that counts.
    auto root = RootFS::Open(dir.path());
    CleanupRegistration reg;
    if (!root.ok() || !CreateRegisteredTemporary(writeKey(), *root, "a.tmp", 0600, reg).ok()) std::_Exit(11);
    ::kill(::getpid(), SIGHUP);
    std::_Exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(dir.Exists("a.tmp"));
}

TEST(TempCleanup, AnExistingNameIsRefusedAndNotRegistered) {
  TempDir dir;
  dir.WriteFile("taken", "mine");
  auto root = RootFS::Open(dir.path());
  ASSERT_TRUE(root.ok());
  size_t before = RegisteredTemporaryCount();
  CleanupRegistration reg;
  // Registering a name that could not be created would let a later signal delete somebody else's
  // file.
  auto f = CreateRegisteredTemporary(writeKey(), *root, "taken", 0600, reg);
  EXPECT_FALSE(f.ok());
  EXPECT_FALSE(reg.Active());
  EXPECT_EQ(RegisteredTemporaryCount(), before);
  EXPECT_EQ(dir.ReadFile("taken"), "mine");
}

TEST(TempCleanup, RemovingATreeNeverFollowsALinkOutOfIt) {
  TempDir dir, outside;
  outside.WriteFile("kept/file", "kept\n");
  std::string deep = "tree";
  for (int i = 0; i < 6; ++i) deep += "/level";
  dir.WriteFile(deep + "/file", "x\n");
  dir.WriteFile("tree/top", "y\n");
  // The link leads to a directory, so a removal that followed it would delete kept/file.
  ASSERT_EQ(::symlink(outside.Join("kept").c_str(), dir.Join("tree/level/link").c_str()), 0);
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(RemoveTreeAt(fd, "tree"), 0);
  EXPECT_EQ(RemoveTreeAt(fd, "tree"), ENOENT);
  ::close(fd);
  EXPECT_FALSE(dir.Exists("tree"));
  EXPECT_EQ(outside.ReadFile("kept/file"), "kept\n");
}

}  // namespace
}  // namespace vestak::platform
