/*
 * Runs StripTrailingEmoji over pairs of input and expected text, with endings that must go and
 * endings that must stay.
 */
#include <gtest/gtest.h>

#include "internal/platform/emoji.hpp"

namespace vestak::platform {
namespace {

TEST(StripTrailingEmojiTest, RemovesTrailingClustersOnly) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"Fast tool \U0001F680 ", "Fast tool"},
      {"Fast tool \U0001F680 \u2728  \U0001F389", "Fast tool"},
      {"Keycap 1\uFE0F\u20E3", "Keycap"},
      {"Letter a\u20E3", "Letter a"},
      {"Flag \U0001F1E9\U0001F1EA", "Flag"},
      {"Lone \U0001F1E9", "Lone"},
      {"Scotland \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", "Scotland"},
      {"Family \U0001F468\u200D\U0001F469\u200D\U0001F467", "Family"},
      {"Joiner a\u200D", "Joiner a"},
      {"Wave \U0001F44B\U0001F3FD", "Wave"},
      {"Modifier a\U0001F3FD", "Modifier a"},
      {"Copyright \u00A9", "Copyright \u00A9"},
      {"Copyright \u00A9\uFE0F", "Copyright"},
      {"Middle \U0001F680 stays", "Middle \U0001F680 stays"},
      {"  leading kept  ", "  leading kept"},
      {"bad \xff byte \U0001F680", "bad \xef\xbf\xbd byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripTrailingEmoji(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vestak::platform
