/*
 * Pins the exact wording of the shared message builders and the edges of the text helpers beside
 * them. The tables compare whole messages, with an empty text standing for a pass, so a change to
 * punctuation or list order fails here. The inputs are built in code and no configuration is
 * decoded.
 */
#include <map>

#include <gtest/gtest.h>

#include "internal/config/validate_messages.hpp"
#include "internal/config/validate_text.hpp"
#include "internal/platform/text.hpp"

namespace vestak::config {
namespace {

// Covers both control ranges, the one-byte characters and U+0080 to U+009F, which take two bytes
// in UTF-8. The NUL row gives its length of 4 because a string built from the literal alone would
// end before the NUL.
TEST(ContainsControl, Table) {
  struct Case {
    std::string text;
    bool want;
  } cases[] = {
      {"", false},
      {"plain text", false},
      {"tab\there", true},
      {std::string("nul\0", 4), true},
      {"\x1f", true},
      {"\x7f", true},
      {"\xc2\x80", true},   // U+0080
      {"\xc2\x9f", true},   // U+009F
      {"\xc2\xa0", false},  // U+00A0 is white space, not control
      {"\x9b", false},      // a lone continuation byte reads as U+FFFD
      {"\xc2", false},      // truncated sequence
      {"caf\xc3\xa9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(containsControl(c.text), c.want) << c.text;
}

// Byte order puts capitals before small letters: 'Z' is 0x5A and 'b' is 0x62, so "Zulu" is named
// although "beta" would come first in a dictionary.
TEST(UnrecognisedSettingError, NamesFirstKeyInByteOrder) {
  Error err = unrecognisedSettingError("top-level", {"zeta", "beta", "Zulu"}, {"a", "b"});
  EXPECT_EQ(err.Message(), "unrecognised top-level setting \"Zulu\" in config; valid settings: a, b");
  EXPECT_FALSE(unrecognisedSettingError("x", {}, {"a"}));
  std::map<std::string, int> extra{{"zeta", 1}, {"beta", 2}};
  EXPECT_EQ(unrecognisedSettings("mcp", extra, {"blender", "playwright"}).Message(),
            "unrecognised mcp setting \"beta\" in config; valid settings: blender, playwright");
  EXPECT_FALSE(unrecognisedSettings("mcp", std::map<std::string, int>{}, {"blender"}));
}

TEST(SettingNames, SortsByByteOrder) {
  struct Row {
    std::string YAMLKey;
  };
  // The two long names share "require" and then differ: '_' is 0x5F and 'd' is 0x64, so
  // require_last_push_approval sorts first.
  std::vector<Row> rows{{"required_approving_review_count"}, {"require_last_push_approval"}, {"b"}};
  EXPECT_EQ(settingNames(rows),
            (std::vector<std::string>{"b", "require_last_push_approval", "required_approving_review_count"}));
}

// Absent and empty are different inputs: nullopt passes, while "" is a value that matches nothing
// and fails. Matching is case-sensitive, and a line feed in the value is printed as an escape,
// which keeps the message on one line.
TEST(ValidateEnum, Table) {
  const std::vector<std::string> two{"read", "write"};
  const std::vector<std::string> three{"always", "pull_request", "exempt"};
  struct Case {
    std::optional<std::string> value;
    const std::vector<std::string>* allowed;
    std::string want;
  } cases[] = {
      {std::nullopt, &two, ""},
      {"read", &two, ""},
      {"admin", &two, "invalid f \"admin\"; must be \"read\" or \"write\""},
      {"Read", &two, "invalid f \"Read\"; must be \"read\" or \"write\""},
      {"", &two, "invalid f \"\"; must be \"read\" or \"write\""},
      {"x", &three, "invalid f \"x\"; must be \"always\", \"pull_request\", or \"exempt\""},
      {"a\nb", &three, "invalid f \"a\\nb\"; must be \"always\", \"pull_request\", or \"exempt\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validateEnum("f", c.value, *c.allowed).Message(), c.want);
  }
}

// The rows with two faults fix which one wins. In go, go, swift the repeat at index 1 is met
// before the unknown member at index 2.
TEST(ValidateMembers, Table) {
  const std::vector<std::string> allowed{"go", "python", "ruby"};
  struct Case {
    std::vector<std::string> values;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{"go", "ruby"}, ""},
      {{"go", "swift"}, "l[1]: unrecognised language \"swift\"; valid languages: go, python, ruby"},
      {{"go", "python", "go"}, "l[2]: duplicate language \"go\""},
      {{"go", "go", "swift"}, "l[1]: duplicate language \"go\""},
      {{"swift", "swift"}, "l[0]: unrecognised language \"swift\"; valid languages: go, python, ruby"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validateMembers("l", "language", c.values, allowed).Message(), c.want);
  }
}

TEST(SplitFields, RunsOfUnicodeWhiteSpace) {
  EXPECT_EQ(platform::SplitUnicodeFields(""), std::vector<std::string_view>{});
  EXPECT_EQ(platform::SplitUnicodeFields(" \t "), std::vector<std::string_view>{});
  // The separators include U+2003 and U+00A0 in their UTF-8 bytes. Runs of white space and the
  // outer spaces produce no empty fields, so five remain.
  EXPECT_EQ(platform::SplitUnicodeFields(" 0  4\t*\xe2\x80\x83*\xc2\xa0* "),
            (std::vector<std::string_view>{"0", "4", "*", "*", "*"}));
}

// The accepted texts use a step, a range, a list and a name; an empty field and the "?" and "#"
// forms are refused.
TEST(CronField, Table) {
  EXPECT_TRUE(isCronField("*/5"));
  EXPECT_TRUE(isCronField("1-5,MON"));
  EXPECT_FALSE(isCronField(""));
  EXPECT_FALSE(isCronField("?"));
  EXPECT_FALSE(isCronField("5#1"));
  EXPECT_FALSE(isCronField("\xc3\xa9"));
}

}  // namespace
}  // namespace vestak::config
