#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/files/safe_read.hpp"

namespace vestak::files {
namespace {

using SafeReadTest = RootedDirTest;

TEST_F(SafeReadTest, RefusesPathsThatAreNotLocalAndClean) {
  dir_.WriteFile("a/b", "x");
  for (const char* path : {"./a/b", "a/../a/b", "a//b", "/a/b", "c:a", "a\\b", "NUL", "a/com1.txt", "a/b/", "..", ""}) {
    EXPECT_EQ(readInspectedFile(dir_.path(), path).reason, "the path is not a local clean path") << path;
  }
  EXPECT_EQ(readInspectedFile(dir_.path(), ".").reason, "the file is not regular");
  EXPECT_EQ(readInspectedFile("", "a/b").reason, "the project directory was not supplied");
  EXPECT_EQ(readInspectedFile(dir_.Join("missing"), "a/b").reason, "the project directory cannot be opened");
  inspectedFile ok = readInspectedFile(dir_.path(), "a/b");
  EXPECT_EQ(ok.reason, "");
  EXPECT_EQ(ok.content, "x");
}

TEST_F(SafeReadTest, RefusesLinksSpecialFilesAndMissingParts) {
  outside_.WriteFile("target", "outside");
  dir_.WriteFile("file", "x");
  Mkdir("dir");
  Symlink(outside_.Join("target"), "link");
  Symlink(outside_.path(), "linkdir");
  ASSERT_EQ(::mkfifo(dir_.Join("fifo").c_str(), 0644), 0);
  struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"link", "the file or a parent is a symlink"},
      {"linkdir/target", "the file or a parent is a symlink"},
      {"dir", "the file is not regular"},
      {"fifo", "the file is not regular"},
      {"file/below", "a parent is not a directory"},
      {"missing/file", "the file or a parent is absent"},
      {"dir/missing", "the file or a parent is absent"},
  };
  for (const auto& c : cases) EXPECT_EQ(readInspectedFile(dir_.path(), c.path).reason, c.reason) << c.path;
}

TEST_F(SafeReadTest, ReadsUpToOneMebibyte) {
  dir_.WriteFile("exact", std::string(kInspectionLimit, 'a'));
  dir_.WriteFile("over", std::string(kInspectionLimit + 1, 'a'));
  EXPECT_EQ(readInspectedFile(dir_.path(), "exact").content.size(), kInspectionLimit);
  EXPECT_EQ(readInspectedFile(dir_.path(), "over").reason, "the file exceeds the 1 MiB inspection limit");
}

TEST_F(SafeReadTest, OpeningRefusesLinksOnTheWay) {
  outside_.WriteFile("d/f", "x");
  Symlink(outside_.Join("d"), "d");
  auto opened = openInspectedFile(root_, "d/f");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().Message(), "unsafe managed inspection target");
  dir_.WriteFile("e/f", "y");
  auto ok = openInspectedFile(root_, "e\\f");
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_EQ(*ok->ReadAllLimited(10), "y");
  for (const char* bad : {"", "e/../e/f", "./e/f", "e/"}) {
    EXPECT_FALSE(openInspectedFile(root_, bad).ok()) << bad;
  }
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ReadInspectedJSON, IsStrict) {
  struct {
    std::string json;
    std::string error;  // empty: accepted
  } cases[] = {
      {R"({"a": {"b": [1, {"c": null}]}, "d": "x"})", ""},
      {R"({"a": 1, "a": 2})", "duplicate JSON key"},
      {R"({"a": {"b": 1, "b": 1}})", "duplicate JSON key"},
      {R"({"a": 1, "A": 2})", ""},
      {"{} {}", "?"},
      {"{\"a\": 1", "?"},
      {"", "?"},
      {"[" + nested(64) + "]", ""},  // the innermost array 64 levels below the root
      {"[[" + nested(64) + "]]", "JSON nesting exceeds inspection limit"},
      {"{\"a\": " + nested(64) + "}", ""},
  };
  for (const auto& c : cases) {
    Result<nlohmann::json> v = readInspectedJSON(c.json);
    if (c.error.empty()) {
      EXPECT_TRUE(v.ok()) << c.json.substr(0, 40) << ": " << v.error().Message();
    } else {
      ASSERT_FALSE(v.ok()) << c.json.substr(0, 40);
      if (c.error != "?") {
        EXPECT_EQ(v.error().Message(), c.error);
      }
    }
  }
  Result<nlohmann::json> v = readInspectedJSON(R"({"list": [1, 2], "o": {"k": "v"}})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ((*v)["list"], nlohmann::json::array());
  EXPECT_EQ((*v)["o"]["k"], "v");
}

}  // namespace
}  // namespace vestak::files
