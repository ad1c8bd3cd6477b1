#pragma once
// A file tree of a test's own that stands in for the whole file system:
// the inspectors search up to the root, so the tests run them in a child
// process whose root is this tree. Nothing they see comes from the real
// /tmp, home directory or /.

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test/support/tempdir.hpp"

namespace vestak::inspect {

class ConfinedTree {
 public:
  /// One entry: a file with its content, "@dir" for a directory, or
  /// "@link:TARGET" for a symbolic link; paths are relative to the root.
  using Entry = std::pair<std::string, std::string>;

  void Add(const std::vector<Entry>& entries) const {
    for (const auto& [rel, what] : entries) {
      const std::string abs = root_.Join(rel);
      mkdirs(abs.substr(0, abs.rfind('/')));
      if (what == "@dir") {
        mkdirs(abs);
      } else if (what.starts_with("@link:")) {
        ASSERT_EQ(::symlink(what.substr(6).c_str(), abs.c_str()), 0) << rel;
      } else {
        root_.WriteFile(rel, what);
      }
    }
  }
  void Chmod(const std::string& rel, mode_t mode) const {
    ASSERT_EQ(::chmod(root_.Join(rel).c_str(), mode), 0) << rel;
  }
  const testsupport::TempDir& dir() const { return root_; }

  /// Runs `body` with this tree as the file system root (and "/" as the
  /// working directory) and returns the text it produced; a failure to
  /// confine it fails the test.
  std::string Run(const std::function<std::string()>& body) const {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      if (::chroot(root_.path().c_str()) != 0) {
        // Without the right to change the root, a namespace of our own.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || ::chroot(root_.path().c_str()) != 0) ::_exit(3);
      }
      if (::chdir("/") != 0) ::_exit(4);
      std::string out = body();
      size_t done = 0;
      while (done < out.size()) {
        ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
        if (n <= 0) ::_exit(5);
        done += static_cast<size_t>(n);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "confined child failed: " << status;
    return out;
  }

 private:
  void mkdirs(const std::string& abs) const {
    std::string partial;
    for (size_t at = 1; at <= abs.size(); ++at) {
      if (at == abs.size() || abs[at] == '/') ::mkdir(abs.substr(0, at).c_str(), 0755);
    }
  }
  testsupport::TempDir root_;
};

}  // namespace vestak::inspect
