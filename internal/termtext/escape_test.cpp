/*
 * Pins down the escaping of control characters and bidirectional marks byte for byte. A
 * parameterised table sends raw UTF-8 and invalid bytes through EscapeControlText and compares the
 * whole result, while separate tests cover a second pass, the move overload and the edges of the
 * code point ranges. The tests share no state, so they can run in any order.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/termtext/escape.hpp"

namespace vestak::termtext {
namespace {

struct EscapeCase {
  const char* name;
  std::string input;
  std::string want;
};

class EscapeControlTextTable : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControlTextTable, EscapesExactly) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(EscapeControlText(std::string_view(c.input)), c.want);
}

// Some literals are split, as in "\x9b" "2J", because a hex escape takes in every hex digit that
// follows it. The Nul case passes the length 3, since a plain literal would end the string at its
// zero byte. The bytes ED A0 80, an encoded surrogate, must give three replacement characters, one
// for each byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeControlTextTable,
    ::testing::Values(
        EscapeCase{"Empty", "", ""},
        EscapeCase{"PlainASCII", "hello, world", "hello, world"},
        EscapeCase{"WellFormedUTF8", "gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac", "gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac"},
        EscapeCase{"Escape", "a\x1b[31mred", "a\\x1b[31mred"},
        EscapeCase{"Tab", "a\tb", "a\\x09b"},
        EscapeCase{"LineFeed", "a\nb", "a\\x0ab"},
        EscapeCase{"CarriageReturn", "a\rb", "a\\x0db"},
        EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
        EscapeCase{"Delete", "a\x7f", "a\\x7f"},
        EscapeCase{"C1CSI", "a\xc2\x9b" "2J", "a\\u009b2J"},
        EscapeCase{"NextLine", "a\xc2\x85", "a\\u0085"},
        EscapeCase{"RightToLeftOverride", "abc\xe2\x80\xae" "def", "abc\\u202edef"},
        EscapeCase{"ArabicLetterMark", "\xd8\x9c", "\\u061c"},
        EscapeCase{"LeftToRightMark", "\xe2\x80\x8e", "\\u200e"},
        EscapeCase{"RightToLeftMark", "\xe2\x80\x8f", "\\u200f"},
        EscapeCase{"Embedding", "\xe2\x80\xaa", "\\u202a"},
        EscapeCase{"Isolate", "\xe2\x81\xa6", "\\u2066"},
        EscapeCase{"PopIsolate", "\xe2\x81\xa9", "\\u2069"},
        EscapeCase{"SpaceAndNoBreakSpaceAndSoftHyphen", " \xc2\xa0\xc2\xad", " \xc2\xa0\xc2\xad"},
        EscapeCase{"ZeroWidthSpaceAndJoiner", "\xe2\x80\x8b\xe2\x80\x8d", "\xe2\x80\x8b\xe2\x80\x8d"},
        EscapeCase{"BeyondIsolates", "\xe2\x81\xaa", "\xe2\x81\xaa"},
        EscapeCase{"AlreadyEscapedText", "\\x1b\\u202e", "\\x1b\\u202e"},
        EscapeCase{"InvalidBytesAloneStay", "a\xff\xfe" "b\xc3", "a\xff\xfe" "b\xc3"},
        EscapeCase{"InvalidByteWithTabBecomesReplacement", "\xff\t", "\xef\xbf\xbd\\x09"},
        EscapeCase{"SurrogateEncodingWithEscape", "\xed\xa0\x80\x1b", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\\x1b"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(EscapeControlText, EscapingTwiceChangesNothingMore) {
  // The input mixes both escape forms. What they produce is backslashes, letters and digits, none
  // of which needs an escape, so a second pass must change nothing.
  std::string once = EscapeControlText("\x1b]0;title\x07\xe2\x80\xae");
  EXPECT_EQ(once, "\\x1b]0;title\\x07\\u202e");
  EXPECT_EQ(EscapeControlText(std::string_view(once)), once);
}

TEST(EscapeControlText, RvalueWithNothingToEscapeKeepsItsBuffer) {
  // 200 characters exceed the inline buffer of the common standard libraries, so a move hands over
  // the heap pointer. A short string would be copied and the address comparison would fail.
  std::string text(200, 'a');
  const char* data = text.data();
  std::string out = EscapeControlText(std::move(text));
  EXPECT_EQ(out.data(), data);
  EXPECT_EQ(out, std::string(200, 'a'));
}

TEST(NeedsEscape, ControlRangesAndMarksOnly) {
  for (char32_t r = 0; r <= 0x1F; ++r) EXPECT_TRUE(needsEscape(r)) << static_cast<unsigned>(r);
  for (char32_t r = 0x7F; r <= 0x9F; ++r) EXPECT_TRUE(needsEscape(r)) << static_cast<unsigned>(r);
  // The nearest neighbours outside the two ranges; 0x20 and 0x7E border the gap between them.
  EXPECT_FALSE(needsEscape(0x20));
  EXPECT_FALSE(needsEscape(0x7E));
  EXPECT_FALSE(needsEscape(0xA0));
  EXPECT_FALSE(needsEscape(0xFFFD));
  EXPECT_FALSE(needsEscape(0x2029));  // paragraph separator is no control character
  EXPECT_FALSE(isBidiControl(0x2029));
  EXPECT_TRUE(isBidiControl(0x202A));
  EXPECT_TRUE(isBidiControl(0x202E));
  EXPECT_FALSE(isBidiControl(0x202F));
  EXPECT_FALSE(isBidiControl(0x2065));
  EXPECT_TRUE(isBidiControl(0x2066));
  EXPECT_TRUE(isBidiControl(0x2069));
}

}  // namespace
}  // namespace vestak::termtext
