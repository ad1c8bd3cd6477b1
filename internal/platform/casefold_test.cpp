/*
 * Compares SimpleFoldOrbitMin with characters whose smallest orbit member is known, among them
 * some that fold with no other and come back unchanged.
 */
#include <gtest/gtest.h>

#include "internal/platform/casefold.hpp"

namespace vestak::platform {
namespace {

TEST(CaseFold, EveryMemberOfAnOrbitMapsToItsSmallestCharacter) {
  struct Case {
    char32_t in, out;
  };
  // Smallest means lowest code point, so a capital wins over its small letter in ASCII (K is 0x4B,
  // k is 0x6B), while U+1E9E goes down to the small letter U+00DF.
  const Case cases[] = {
      {U'k', U'K'},          {U'K', U'K'},          {U'\u212A', U'K'},     // Kelvin sign
      {U'\u017F', U'S'},     {U's', U'S'},                                  // long s
      {U'\u03C2', U'\u03A3'}, {U'\u03C3', U'\u03A3'},                       // final and medial sigma
      {U'\u1E9E', U'\u00DF'},                                               // capital sharp s
      {U'\u00E9', U'\u00C9'}, {U'1', U'1'},         {U'\u65E5', U'\u65E5'},
      {U'\U00010428', U'\U00010400'},                                       // Deseret
  };
  for (const auto& c : cases) EXPECT_EQ(SimpleFoldOrbitMin(c.in), c.out) << std::hex << static_cast<uint32_t>(c.in);
}

}  // namespace
}  // namespace vestak::platform
