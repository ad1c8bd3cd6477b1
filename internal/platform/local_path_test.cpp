/*
 * Pins the rules of CheckLocalPath, above all which fault wins when a path breaks several, and the
 * matching of NamesGitDirectory. The cases run under three sets of options, so that the same path
 * can pass one and fail another.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/platform/local_path.hpp"

namespace vestak::platform {
namespace {

using F = LocalPathFault;

TEST(CheckLocalPath, FirstBrokenRule) {
  const LocalPathOptions plain;
  const LocalPathOptions strict{"\\:", ControlRule::kRefuseAll, /*requireUTF8=*/true};
  const LocalPathOptions ascii{"", ControlRule::kRefuseASCII};
  struct Case {
    // A std::string rather than a C string, so that one case can hold a NUL byte; its length of 3
    // is given explicitly.
    std::string path;
    const LocalPathOptions& options;
    F want;
  } cases[] = {
      {"a", plain, F::kNone},
      {"docs/a.md", plain, F::kNone},
      {".github/workflows/x.yml", plain, F::kNone},
      {"a..b/c.", plain, F::kNone},  // dots inside names are fine
      {"", plain, F::kEmptyOrAbsolute},
      {"/etc/passwd", plain, F::kEmptyOrAbsolute},
      {".", plain, F::kBadElement},
      {"..", plain, F::kBadElement},
      {"a/../b", plain, F::kBadElement},
      {"a/./b", plain, F::kBadElement},
      {"a//b", plain, F::kBadElement},
      {"a/", plain, F::kBadElement},
      {"a\\b", plain, F::kNone},
      {"a\\b", strict, F::kRefusedByte},
      {"c:x", strict, F::kRefusedByte},
      // A refused byte is reported before a bad element.
      {"..\\x", strict, F::kRefusedByte},
      {"a\tb", plain, F::kNone},
      {"a\tb", strict, F::kControl},
      {"a\x7f", ascii, F::kControl},
      {std::string("a\0b", 3), ascii, F::kControl},
      // The C1 range counts only when decoded, and only for kRefuseAll.
      {"a\xc2\x85", ascii, F::kNone},
      {"a\xc2\x85", strict, F::kControl},
      {"caf\xc3\xa9", strict, F::kNone},
      {"a\xff", plain, F::kNone},
      {"a\xff", strict, F::kInvalidUTF8},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckLocalPath(c.path, c.options), c.want) << c.path;
}

// The paths need not pass CheckLocalPath: "a//.git" has an empty element and still counts. An
// element has to match as a whole, so ".gitignore", ".git~1" and "x.git" do not.
TEST(NamesGitDirectory, AnyElementInAnyLetterCase) {
  for (std::string_view path : {".git", ".git/config", "a/.GIT/x", "docs/.Git", "a//.git"}) {
    EXPECT_TRUE(NamesGitDirectory(path)) << path;
  }
  for (std::string_view path : {"", "git", ".gitignore", "a/.git~1", "x.git/y", ".github/workflows"}) {
    EXPECT_FALSE(NamesGitDirectory(path)) << path;
  }
}

}  // namespace
}  // namespace vestak::platform
