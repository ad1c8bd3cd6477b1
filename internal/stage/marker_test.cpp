/*
 * Checks that a file counts as owned just when its very first line is the complete marker of its
 * own path with a proper line end, and that the marker text is built from the path unchanged.
 */
#include <gtest/gtest.h>

#include "internal/stage/marker.hpp"

namespace vestak::stage {
namespace {

TEST(ManagedMarkerTest, OnlyTheMarkerOfTheOwnPathWithALineEndCounts) {
  // The "justx" case contains the whole marker as a prefix, so it is the line-end check that
  // rejects it.
  struct Case {
    std::string content;
    bool owned;
  } cases[] = {
      {"# Managed by Vestak: just/vestak.just\nbody\n", true},
      {"# Managed by Vestak: just/vestak.just\r\nbody\r\n", true},
      {"# Managed by Vestak: just/vestak.just\n", true},
      {"# Managed by Vestak: just/vestak.just", false},
      {"# Managed by Vestak: just/vestak.just\r", false},
      {"# Managed by Vestak: just/vestak.just\rx", false},
      {"# Managed by Vestak: just/vestak.justx\n", false},
      {"# Managed by Vestak: just/other.just\n", false},
      {" # Managed by Vestak: just/vestak.just\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasManagedMarker(c.content, "just/vestak.just"), c.owned) << c.content;
  }
  EXPECT_EQ(managedMarker(".github/dependabot.yml"), "# Managed by Vestak: .github/dependabot.yml");
}

}  // namespace
}  // namespace vestak::stage
