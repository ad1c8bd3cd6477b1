/*
 * Exercises openInspectedFile on real temporary directories and symlinks. One test covers which
 * paths open and which are refused, the other that a refusal keeps its error type through Wrap and
 * Join.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "internal/files/safe_read.hpp"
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

  // The backslash shows that either separator reaches the same file.
  auto f = openInspectedFile(*root, "a\\b.md");
  ASSERT_TRUE(f.ok()) << f.error().Message();
  EXPECT_EQ(f->ReadAllLimited(100).value(), "text");
  // In order: a file behind a linked directory, a link as last element, a directory, a ".." ending
  // and an empty last element.
  for (const char* bad : {"linked/c.md", "a/link.md", "a", "a/..", "a/"}) {
    auto r = openInspectedFile(*root, bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().Message(), "unsafe managed inspection target") << bad;
    EXPECT_TRUE(r.error().Is<ErrUnsafeInspectionTarget>()) << bad;
  }
  // A missing file keeps its not-found error, so callers can tell absence from refusal.
  EXPECT_TRUE(platform::IsNotExist(openInspectedFile(*root, "a/missing.md").error()));
}

TEST(InspectionOpen, AnUnsafeTargetStaysRecognisableThroughWrapping) {
  testsupport::TempDir dir;
  dir.WriteFile("a/b.md", "text");
  std::filesystem::create_symlink(dir.Join("a/b.md"), dir.Join("a/link.md"));
  auto root = platform::RootFS::Open(dir.path());
  ASSERT_TRUE(root.ok());
  auto refused = openInspectedFile(*root, "a/link.md");
  ASSERT_FALSE(refused.ok());
  // The refusal sits two levels deep and second in the joined list, so Is must search every branch
  // and not just the first error.
  Error wrapped = Error::Wrap("reading wiki import file \"a/link.md\": ",
                              Join({Error::New("first"), refused.error()}));
  EXPECT_TRUE(wrapped.Is<ErrUnsafeInspectionTarget>());
  EXPECT_EQ(wrapped.Message(), "reading wiki import file \"a/link.md\": first\nunsafe managed inspection target");
  // A missing file is not an unsafe one.
  auto missing = openInspectedFile(*root, "a/missing.md");
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().Is<ErrUnsafeInspectionTarget>());
}

}  // namespace
}  // namespace vestak::files
