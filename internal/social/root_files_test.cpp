/*
 * Checks path cleaning as text work and the guarded reads against files set up through the
 * fixture. The read tests build files, directories and links first and then go through root_.
 * Refusals are compared by their whole message, so rewording an error means changing these tests
 * too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/social/root_files.hpp"

namespace vestak::social {
namespace {

using GuardedReadTest = files::RootedDirTest;

TEST(CleanRelativeDirTest, CleansOrRefusesEachForm) {
  struct Case {
    const char* in;
    const char* want;  // empty: an error
    const char* err;
  };
  // Quote escapes a backslash, so the refused input with one backslash shows two in its message.
  const Case cases[] = {
      {"", "pages", ""},
      {"  \t", "pages", ""},
      {".", ".", ""},
      {"site/", "site", ""},
      {" docs//site/./ ", "docs/site", ""},
      {"a/b/../c", "a/c", ""},
      {"a/..", ".", ""},
      {"../up", "", "social pages path \"../up\" escapes project root"},
      {"a/../../b", "", "social pages path \"a/../../b\" escapes project root"},
      {"..", "", "social pages path \"..\" escapes project root"},
      {"/abs", "", "social pages path \"/abs\" must be a relative path"},
      {"a\\b", "", "social pages path \"a\\\\b\" must be a relative path"},
  };
  for (const Case& c : cases) {
    auto r = cleanRelativeDir(c.in);
    // The choice hangs on `want` alone, so a case that should succeed must expect non-empty text.
    if (*c.want) {
      ASSERT_TRUE(r.ok()) << c.in << ": " << r.error().Message();
      EXPECT_EQ(*r, c.want) << c.in;
    } else {
      ASSERT_FALSE(r.ok()) << c.in;
      EXPECT_EQ(r.error().Message(), c.err);
    }
  }
}

// The cap is inclusive: 100 bytes pass with a cap of 100 and fail with 99.
TEST_F(GuardedReadTest, ReadsUpToTheCapAndRefusesOneByteMore) {
  dir_.WriteFile("pages/style.css", std::string(100, 'x'));
  auto exact = readRootRegularFile(root_, "pages/style.css", 100);
  ASSERT_TRUE(exact.ok()) << exact.error().Message();
  EXPECT_TRUE(exact->exists);
  EXPECT_EQ(exact->bytes.size(), 100u);
  auto over = readRootRegularFile(root_, "pages/style.css", 99);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().Message(), "\"pages/style.css\" exceeds maximum size of 99 bytes");
}

TEST_F(GuardedReadTest, MissingFileOrParentIsAbsentNotAnError) {
  // The paths cover one missing parent, two missing levels, and a file directly under the root.
  for (const char* path : {"pages/style.css", "missing/dir/style.css", "top.css"}) {
    auto r = readRootRegularFile(root_, path, 10);
    ASSERT_TRUE(r.ok()) << path << ": " << r.error().Message();
    EXPECT_FALSE(r->exists) << path;
  }
}

TEST_F(GuardedReadTest, RefusesLinksOnTheWayAndEntriesThatAreNotFiles) {
  Mkdir("inside");
  dir_.WriteFile("inside/style.css", "a");
  Symlink("inside", "pages");  // points inside the project, still refused
  auto viaLink = readRootRegularFile(root_, "pages/style.css", 10);
  ASSERT_FALSE(viaLink.ok());
  EXPECT_EQ(viaLink.error().Message(), "parent \"pages\" is a symlink");

  // Here the parent is a real directory and the last name is the link, so the refusal comes from
  // checkRootRegularFile's own Lstat and not from the parent check.
  Symlink("style.css", "inside/alias.css");
  auto link = checkRootRegularFile(root_, "inside/alias.css", 10);
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().Message(), "\"inside/alias.css\" is a symlink");

  Mkdir("inside/dir.css");
  auto dir = readRootRegularFile(root_, "inside/dir.css", 10);
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error().Message(), "\"inside/dir.css\" is not a regular file");

  // A parent that exists as a plain file is an error, unlike a missing parent, which counts as
  // absent.
  dir_.WriteFile("file", "x");
  auto underFile = readRootRegularFile(root_, "file/style.css", 10);
  ASSERT_FALSE(underFile.ok());
  EXPECT_EQ(underFile.error().Message(), "parent \"file\" is not a directory");
}

}  // namespace
}  // namespace vestak::social
