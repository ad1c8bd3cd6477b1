#include "internal/files/safe_read.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "test/support/tempdir.hpp"

namespace vestak::files {
namespace {

TEST(InspectionOpen, OpensOnlyARegularFileReachedThroughRealDirectories) {
  testsupport::TempDir dir, outside;
  dir.WriteFile("a/b.md", "text");
  outside.WriteFile("c.md", "outside");
  std::filesystem::create_directory_symlink(outside.path(), dir.Join("linked"));
  std::filesystem::create_symlink(dir.Join("a/b.md"), dir.Join("a/link.md"));
  auto root = platform::RootFS::Open(dir.path());
  ASSERT_TRUE(root.ok());

  auto f = openManagedInspectionFile(*root, "a\\b.md");
  ASSERT_TRUE(f.ok()) << f.error().Message();
  EXPECT_EQ(f->ReadAllLimited(100).value(), "text");
  for (const char* bad : {"linked/c.md", "a/link.md", "a", "a/..", "a/"}) {
    auto r = openManagedInspectionFile(*root, bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().Message(), "unsafe managed inspection target") << bad;
  }
  EXPECT_TRUE(platform::IsNotExist(openManagedInspectionFile(*root, "a/missing.md").error()));
}

}  // namespace
}  // namespace vestak::files
