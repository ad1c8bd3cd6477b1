/*
 * Pins CleanSlashPath and BaseName with small tables of inputs and expected results, including the
 * empty path and the root.
 */
#include <vector>

#include <gtest/gtest.h>

#include "internal/platform/paths.hpp"

namespace vestak::platform {
namespace {

TEST(CleanSlashPath, Lexical) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The cases with more ".." than names differ by root: a relative path keeps the surplus, a
  // rooted one stops at "/".
  for (const Case& c : std::vector<Case>{
           {"", "."}, {".", "."}, {"a//b", "a/b"}, {"./a", "a"}, {"a/", "a"}, {"a/../b", "b"}, {"a/..", "."},
           {"..", ".."}, {"../a", "../a"}, {"/a/../..", "/"}, {"/", "/"}, {"a/b/../../..", ".."}}) {
    EXPECT_EQ(CleanSlashPath(c.in), c.out) << c.in;
  }
}

// BaseName does not clean first, so "a/" gives an empty name. A backslash is an ordinary character
// and splits nothing.
TEST(BaseName, LastElement) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"b.md", "b.md"},
                                         {"a/b.md", "b.md"},
                                         {"/a/b/c", "c"},
                                         {"a/", ""},
                                         {".github/dependabot.yml", "dependabot.yml"},
                                         {"a\\b", "a\\b"}}) {
    EXPECT_EQ(BaseName(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace vestak::platform
