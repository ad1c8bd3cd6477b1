/*
 * Checks IsSpace against code points with the White_Space property and against close neighbours
 * without it.
 */
#include <gtest/gtest.h>

#include "internal/platform/utf8.hpp"

namespace vestak::platform {
namespace {

TEST(IsSpace, UnicodeWhiteSpaceOnly) {
  for (char32_t r : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', char32_t(0x85), char32_t(0xA0), char32_t(0x1680),
                     char32_t(0x2000), char32_t(0x2005), char32_t(0x200A), char32_t(0x2028), char32_t(0x2029),
                     char32_t(0x202F), char32_t(0x205F), char32_t(0x3000)}) {
    EXPECT_TRUE(IsSpace(r)) << std::hex << uint32_t(r);
  }
  // U+1FFF and U+200B sit just outside the range U+2000 to U+200A, and U+200B and U+FEFF are
  // invisible yet not white space.
  for (char32_t r : {U'a', U'\0', char32_t(0x1F), char32_t(0x7F), char32_t(0x200B), char32_t(0x1FFF),
                     char32_t(0x180E), char32_t(0xFEFF), char32_t(0xFFFD)}) {
    EXPECT_FALSE(IsSpace(r)) << std::hex << uint32_t(r);
  }
}

}  // namespace
}  // namespace vestak::platform
