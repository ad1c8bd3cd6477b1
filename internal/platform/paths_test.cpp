#include "internal/platform/paths.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vestak::platform {
namespace {

TEST(CleanSlashPath, Lexical) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : std::vector<Case>{
           {"", "."}, {".", "."}, {"a//b", "a/b"}, {"./a", "a"}, {"a/", "a"}, {"a/../b", "b"}, {"a/..", "."},
           {"..", ".."}, {"../a", "../a"}, {"/a/../..", "/"}, {"/", "/"}, {"a/b/../../..", ".."}}) {
    EXPECT_EQ(CleanSlashPath(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace vestak::platform
