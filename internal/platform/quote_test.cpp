/*
 * Checks the quoting and list functions together with the UTF-8 helpers they build on: decoding,
 * validation, display width, lower case and NFC. Inputs are mostly spelled as byte escapes, so the
 * exact encoding, valid or broken, is visible in the source.
 */
#include <gtest/gtest.h>

#include "internal/platform/quote.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::platform {
namespace {

TEST(Quote, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\tnl\ncr\r", "\"tab\\tnl\\ncr\\r\""},
      {"\a\b\f\v", "\"\\a\\b\\f\\v\""},
      {"\x1b[31m", "\"\\x1b[31m\""},
      {"\x7f", "\"\\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xff", "\"\\xff\""},
      {"a\xc3", "\"a\\xc3\""},
      {"\xc2\x9b", "\"\\u009b\""},            // C1 control
      {"\xe2\x80\xae", "\"\\u202e\""},        // right-to-left override
      {"\xc2\xa0", "\"\\u00a0\""},            // no-break space is not printable
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},  // tag character
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji stays
  };
  // Quote takes a string_view, so bytes that are not valid UTF-8 reach it unchanged.
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(Quote, Lists) {
  EXPECT_EQ(FormatList({"a", "b"}), "[a b]");
  EXPECT_EQ(FormatList({}), "[]");
  EXPECT_EQ(FormatQuotedList({"a", "b c"}), "[\"a\" \"b c\"]");
}

TEST(UTF8, DecodeGivesOneReplacementPerInvalidByte) {
  std::u32string got = DecodeAll("a\xe2\x82z\xed\xa0\x80");
  // truncated three-byte form: two invalid bytes; a surrogate: three.
  EXPECT_EQ(got, (std::u32string{U'a', kRuneError, kRuneError, U'z', kRuneError, kRuneError, kRuneError}));
  // The two-byte é counts as one rune and the stray 0xFF as another.
  EXPECT_EQ(RuneCount("\xc3\xa9\xff"), 2u);
  EXPECT_FALSE(ValidUTF8("\xc0\x80"));  // overlong
  // This is U+10FFFF, the highest code point; the next line encodes U+110000, one past it.
  EXPECT_TRUE(ValidUTF8("\xf4\x8f\xbf\xbf"));
  EXPECT_FALSE(ValidUTF8("\xf4\x90\x80\x80"));
  // The result is a byte offset: "a" and "b" occupy 0 and 1.
  EXPECT_EQ(FirstInvalidUTF8("ab\xff"), 2u);
}

TEST(UTF8, DisplayWidth) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("\xe4\xb8\xad\xe6\x96\x87"), 4u);  // two CJK characters
  EXPECT_EQ(DisplayWidth("e\xcc\x81"), 1u);                 // e + combining acute
  EXPECT_EQ(DisplayWidth("\xf0\x9f\x98\x80"), 2u);          // emoji
}

TEST(UTF8, LowerAndNFC) {
  // Both É and T are lowered, while the é that is already lower case stays.
  EXPECT_EQ(ToLowerSimple("\xc3\x89T\xc3\xa9"), "\xc3\xa9t\xc3\xa9");
  // e followed by U+0301 composes into the single code point U+00E9.
  EXPECT_EQ(NormalizeNFC("e\xcc\x81"), "\xc3\xa9");
}

}  // namespace
}  // namespace vestak::platform
