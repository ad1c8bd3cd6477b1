#pragma once
// The fixture of the tests that write below a project directory through
// its rooted handle: the project, a directory outside it, the handle, and
// what the tests ask of the files they find.

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "internal/platform/rootfs.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::files {

class RootedDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    auto r = platform::RootFS::Open(dir_.path());
    ASSERT_TRUE(r.ok()) << r.error().Message();
    root_ = std::move(*r);
  }
  void Symlink(const std::string& target, const std::string& rel) {
    ASSERT_EQ(::symlink(target.c_str(), dir_.Join(rel).c_str()), 0) << rel;
  }
  void Mkdir(const std::string& rel) { ASSERT_EQ(::mkdir(dir_.Join(rel).c_str(), 0755), 0) << rel; }
  bool IsLink(const std::string& rel) const {
    struct stat st {};
    return ::lstat(dir_.Join(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  /// The permission bits of `rel` itself; 0 when it is missing.
  mode_t Mode(const std::string& rel) const {
    struct stat st {};
    if (::lstat(dir_.Join(rel).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

  testsupport::TempDir dir_;
  testsupport::TempDir outside_;
  platform::RootFS root_;
};

}  // namespace vestak::files
