#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/files/rooted_test_fixture.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::files {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using RootedFilesTest = RootedDirTest;

TEST(RootedPathTest, CleanParentAndLocal) {
  EXPECT_EQ(cleanPath(""), ".");
  EXPECT_EQ(cleanPath("a//b/./c/"), "a/b/c");
  EXPECT_EQ(cleanPath("a/../../b"), "../b");
  EXPECT_EQ(cleanPath("/../a"), "/a");
  EXPECT_EQ(parentDir("LICENSE"), ".");
  EXPECT_EQ(parentDir(".github/workflows/x.yml"), ".github/workflows");
  EXPECT_EQ(parentDir("a//b"), "a");
  for (const char* local : {".", "a", "a/b", "a/../b", "./a"}) EXPECT_TRUE(isLocalPath(local)) << local;
  for (const char* notLocal : {"", "/a", "..", "../a", "a/../.."}) EXPECT_FALSE(isLocalPath(notLocal)) << notLocal;
}

TEST_F(RootedFilesTest, CheckParentsRefusesLinksAndFilesAmongTheAncestors) {
  const std::string path = ".github/ISSUE_TEMPLATE/config.yml";
  // Missing: nothing below can exist.
  EXPECT_FALSE(checkParents(root_, path, "swatch parent"));

  Symlink(outside_.path(), ".github");
  EXPECT_EQ(checkParents(root_, path, "swatch parent").Message(), "swatch parent \".github\" is a symlink");

  ASSERT_EQ(::unlink(dir_.Join(".github").c_str()), 0);
  dir_.WriteFile(".github/ISSUE_TEMPLATE", "file");
  EXPECT_EQ(checkParents(root_, path, "swatch parent").Message(),
            "swatch parent \".github/ISSUE_TEMPLATE\" is not a directory");

  ASSERT_EQ(::unlink(dir_.Join(".github/ISSUE_TEMPLATE").c_str()), 0);
  Mkdir(".github/ISSUE_TEMPLATE");
  EXPECT_FALSE(checkParents(root_, path, "swatch parent"));
  // The destination itself is not looked at.
  Symlink("/", ".github/ISSUE_TEMPLATE/config.yml");
  EXPECT_FALSE(checkParents(root_, path, "swatch parent"));
}

TEST_F(RootedFilesTest, CheckParentsOfATopLevelPathTouchesNothing) {
  platform::RootFS closed;  // any access would fail
  EXPECT_FALSE(checkParents(closed, "LICENSE", "swatch parent"));
  Error err = checkParents(closed, "a/b", "managed destination parent");
  EXPECT_THAT(err.Message(), StartsWith("checking managed destination parent \"a\": "));
}

TEST_F(RootedFilesTest, PrepareTreatsALinkAsMissing) {
  outside_.WriteFile("target", "outside\n");
  Symlink(outside_.Join("target"), "SECURITY.md");
  auto kept = prepareSwatchDestination(root_, "SECURITY.md", false);
  ASSERT_TRUE(kept.ok());
  EXPECT_FALSE(*kept);
  EXPECT_TRUE(IsLink("SECURITY.md"));

  auto removed = prepareSwatchDestination(root_, "SECURITY.md", true);
  ASSERT_TRUE(removed.ok());
  EXPECT_FALSE(*removed);
  EXPECT_FALSE(IsLink("SECURITY.md"));
  EXPECT_EQ(outside_.ReadFile("target"), "outside\n");
}

TEST_F(RootedFilesTest, PrepareKinds) {
  dir_.WriteFile("file", "x");
  Mkdir("dir");
  ASSERT_EQ(::mkfifo(dir_.Join("pipe").c_str(), 0600), 0);
  EXPECT_TRUE(prepareSwatchDestination(root_, "file", true).value_or(false));
  EXPECT_FALSE(prepareSwatchDestination(root_, "missing", true).value_or(true));
  EXPECT_EQ(prepareSwatchDestination(root_, "dir", true).error().Message(), "swatch destination \"dir\" is a directory");
  EXPECT_EQ(prepareSwatchDestination(root_, "pipe", true).error().Message(),
            "swatch destination \"pipe\" is not a regular file");
}

// Records what the hooks were offered.
struct Recorder {
  std::vector<std::string> calls;
  std::string handle;  // the path publish answers handled for (and creates)
  parentObserver observer() {
    parentObserver o;
    o.publish = [this](const platform::RootFS& root, std::string_view path, mode_t mode) -> Result<bool> {
      calls.push_back("publish " + std::string(path));
      if (path != handle) return false;
      if (Error err = makeDirectory(root, path, mode)) return err;
      return true;
    };
    o.observe = [this](std::string_view path, const platform::FileInfo& info, bool created) {
      calls.push_back("observe " + std::string(path) + (created ? " created" : " existing") +
                      (info.IsDir() ? " dir" : " other"));
      return Error();
    };
    return o;
  }
};

TEST_F(RootedFilesTest, WriteOffersEveryParentToTheObserver) {
  Recorder rec;
  rec.handle = ".github";
  parentObserver o = rec.observer();
  ASSERT_FALSE(writeFileWithParentObserver(root_, ".github/workflows/vestak-pages.yml", "name: pages\n", &o));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"publish .github", "observe .github created dir",
                                                 "publish .github/workflows", "observe .github/workflows created dir"}));
  EXPECT_EQ(dir_.ReadFile(".github/workflows/vestak-pages.yml"), "name: pages\n");
  EXPECT_EQ(Mode(".github/workflows"), 0755u);
  EXPECT_EQ(Mode(".github/workflows/vestak-pages.yml"), 0644u);

  Recorder again;
  parentObserver o2 = again.observer();
  ASSERT_FALSE(writeFileWithParentObserver(root_, ".github/workflows/vestak-pages.yml", "x\n", &o2));
  EXPECT_EQ(again.calls, (std::vector<std::string>{"publish .github", "observe .github existing dir",
                                                   "publish .github/workflows", "observe .github/workflows existing dir"}));
}

TEST_F(RootedFilesTest, ObserverErrorsStopTheWalk) {
  parentObserver o;
  o.observe = [](std::string_view path, const platform::FileInfo&, bool) {
    return path == "a" ? Error::New("replaced meanwhile") : Error();
  };
  EXPECT_EQ(rootedMkdirAll(root_, "a/b", 0755, &o).Message(), "replaced meanwhile");
  EXPECT_FALSE(dir_.Exists("a/b"));
  parentObserver p;
  p.publish = [](const platform::RootFS&, std::string_view, mode_t) -> Result<bool> { return Error::New("taken"); };
  EXPECT_EQ(writeFileWithParentObserver(root_, "c/f", "x", &p).Message(), "creating directories for \"c/f\": taken");
  EXPECT_FALSE(dir_.Exists("c"));
}

TEST_F(RootedFilesTest, MkdirAllRefusesLinksAndPathsThatAreNotLocal) {
  Mkdir("real");
  Symlink("real", "link");
  EXPECT_EQ(rootedMkdirAll(root_, "link/sub", 0755).Message(), "directory \"link\" is not a directory");
  EXPECT_FALSE(dir_.Exists("real/sub"));
  dir_.WriteFile("file", "x");
  EXPECT_EQ(rootedMkdirAll(root_, "file", 0755).Message(), "directory \"file\" is not a directory");
  for (const char* bad : {"/tmp/x", "../x", "a/../../x", ""}) {
    EXPECT_EQ(rootedMkdirAll(root_, bad, 0755).Message(), "directory \"" + std::string(bad) + "\" is not local");
  }
  EXPECT_FALSE(dir_.Exists("a"));
  EXPECT_FALSE(rootedMkdirAll(root_, ".", 0755));
  EXPECT_FALSE(rootedMkdirAll(root_, "x//./y/", 0755));
  EXPECT_TRUE(dir_.Exists("x/y"));
}

TEST_F(RootedFilesTest, WriteInPlaceKeepsPermissionBitsAndRefusesLinks) {
  dir_.WriteFile("LICENSE", "a much longer old text\n");
  ASSERT_EQ(::chmod(dir_.Join("LICENSE").c_str(), 0600), 0);
  ASSERT_FALSE(writeFile(root_, "LICENSE", "new\n"));
  EXPECT_EQ(dir_.ReadFile("LICENSE"), "new\n");
  EXPECT_EQ(Mode("LICENSE"), 0600u);

  outside_.WriteFile("target", "outside\n");
  Symlink(outside_.Join("target"), "link");
  EXPECT_THAT(writeFile(root_, "link", "x").Message(), StartsWith("writing file \"link\": "));
  EXPECT_EQ(outside_.ReadFile("target"), "outside\n");
}

TEST_F(RootedFilesTest, WriteInPlaceRefusesAFileWithSeveralNames) {
  outside_.WriteFile("shared", "outside\n");
  ASSERT_EQ(::link(outside_.Join("shared").c_str(), dir_.Join("README.md").c_str()), 0);
  Error err = writeFile(root_, "README.md", "replaced\n");
  EXPECT_EQ(err.Message(),
            "writing file \"README.md\": \"README.md\" has 2 hard links; refusing to overwrite a file shared with "
            "another path");
  EXPECT_EQ(outside_.ReadFile("shared"), "outside\n");
  EXPECT_EQ(dir_.ReadFile("README.md"), "outside\n");
}

}  // namespace
}  // namespace vestak::files
