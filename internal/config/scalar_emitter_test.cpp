/*
 * Pins the exact output of the scalar emitter, quotes and escapes included. Most cases are rows of
 * one table sent through YAMLValue, which picks the style from the text; separate tests cover the
 * forced double-quoted style, the refusal of invalid UTF-8 and a plain request made directly to
 * EncodeYAMLScalar.
 */
#include <gtest/gtest.h>

#include "internal/config/scalar_emitter.hpp"

namespace vestak::config {
namespace {

// A text and the complete scalar expected for it, with any surrounding quotes as part of the
// string.
struct ScalarCase {
  std::string text;
  std::string want;
};

class YAMLValueTable : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(YAMLValueTable, WritesTheExpectedScalar) {
  const auto& c = GetParam();
  auto got = YAMLValue(c.text);
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(*got, c.want) << "text: " << c.text;
}

// Near misses sit beside the texts they resemble. "0x" has no digits after its prefix and stays
// plain, while "0x1F" is quoted. "1_000" is read as 1000 once underscores are dropped, but "_1"
// does not start like a number, so it is never tried as one. "2024-01-02 notes" fails as a
// timestamp at the hour. A backslash alone forces no quotes, yet is doubled once something else
// does, as the emoji does in the last row above U+FFFF. The NUL row passes its length, since the
// literal would otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Scalars, YAMLValueTable,
    ::testing::Values(
        // Plain texts.
        ScalarCase{"d20f39", "d20f39"}, ScalarCase{"MIT", "MIT"}, ScalarCase{"pages/og.png", "pages/og.png"},
        ScalarCase{"0 4 * * *", "\"0 4 * * *\""}, ScalarCase{"yes", "yes"}, ScalarCase{"no", "no"},
        ScalarCase{"on", "on"}, ScalarCase{"off", "off"}, ScalarCase{"y", "y"}, ScalarCase{"n", "n"},
        ScalarCase{"-x", "-x"}, ScalarCase{"a:b", "a:b"}, ScalarCase{".", "."}, ScalarCase{"0x", "0x"},
        ScalarCase{"~DEFAULT_BRANCH", "~DEFAULT_BRANCH"}, ScalarCase{"héllo wörld", "héllo wörld"},
        ScalarCase{"1.2.3", "1.2.3"}, ScalarCase{"2024-01-02 notes", "2024-01-02 notes"},
        ScalarCase{"_1", "_1"},
        // Texts that would read back as something else.
        ScalarCase{"", "\"\""}, ScalarCase{"~", "\"~\""}, ScalarCase{"null", "\"null\""},
        ScalarCase{"Null", "\"Null\""}, ScalarCase{"NULL", "\"NULL\""}, ScalarCase{"true", "\"true\""},
        ScalarCase{"True", "\"True\""}, ScalarCase{"FALSE", "\"FALSE\""}, ScalarCase{".inf", "\".inf\""},
        ScalarCase{"-.Inf", "\"-.Inf\""}, ScalarCase{"+.INF", "\"+.INF\""}, ScalarCase{".NaN", "\".NaN\""},
        ScalarCase{"179299", "\"179299\""}, ScalarCase{"-12", "\"-12\""}, ScalarCase{"+7", "\"+7\""},
        ScalarCase{"0x1F", "\"0x1F\""}, ScalarCase{"0o17", "\"0o17\""}, ScalarCase{"0b101", "\"0b101\""},
        ScalarCase{"0777", "\"0777\""}, ScalarCase{"1_000", "\"1_000\""}, ScalarCase{"1.5", "\"1.5\""},
        ScalarCase{".5", "\".5\""}, ScalarCase{"1e5", "\"1e5\""}, ScalarCase{"-2.5E-3", "\"-2.5E-3\""},
        ScalarCase{"1.", "\"1.\""}, ScalarCase{"2024-01-02", "\"2024-01-02\""},
        ScalarCase{"2024-1-2", "\"2024-1-2\""}, ScalarCase{"2024-01-02T10:00:00Z", "\"2024-01-02T10:00:00Z\""},
        ScalarCase{"2024-01-02 10:00:00", "\"2024-01-02 10:00:00\""},
        ScalarCase{"2024-01-02t10:00:00.5+02:00", "\"2024-01-02t10:00:00.5+02:00\""},
        // Special characters and line breaks.
        ScalarCase{"Something isn't working", "\"Something isn't working\""},
        ScalarCase{"issue #1", "\"issue #1\""}, ScalarCase{"a{b", "\"a{b\""}, ScalarCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
        ScalarCase{"two\nlines", "\"two\\nlines\""}, ScalarCase{"cr\rhere", "\"cr\\rhere\""},
        ScalarCase{"`code`", "\"`code`\""}, ScalarCase{"100%", "\"100%\""}, ScalarCase{"@me", "\"@me\""},
        // Characters outside the printable set.
        ScalarCase{"tab\there", "\"tab\\there\""}, ScalarCase{std::string("nul\0x", 5), "\"nul\\0x\""},
        ScalarCase{"bell\a", "\"bell\\a\""}, ScalarCase{"esc\x1b", "\"esc\\e\""},
        ScalarCase{"del\x7f", "\"del\\x7F\""}, ScalarCase{"ctl\x01", "\"ctl\\x01\""},
        ScalarCase{"nel\xc2\x85", "\"nel\\N\""}, ScalarCase{"c1\xc2\x9b", "\"c1\\x9B\""},
        ScalarCase{"bom\xef\xbb\xbf", "\"bom\\uFEFF\""}, ScalarCase{"ls\xe2\x80\xa8", "\"ls\\L\""},
        ScalarCase{"ps\xe2\x80\xa9", "\"ps\\P\""}, ScalarCase{"nc\xef\xbf\xbe", "\"nc\\uFFFE\""},
        ScalarCase{"back\\slash", "back\\slash"},
        // Above U+FFFF: printable characters stay, others are escaped.
        ScalarCase{"party \xf0\x9f\x8e\x89", "\"party \xf0\x9f\x8e\x89\""},
        ScalarCase{"tag \xf3\xa0\x80\x81", "\"tag \\U000E0001\""},
        ScalarCase{"\\U0001F600 \xf0\x9f\x98\x80", "\"\\\\U0001F600 \xf0\x9f\x98\x80\""},
        // Single-quoted texts.
        ScalarCase{" lead", "' lead'"}, ScalarCase{"trail ", "'trail '"}, ScalarCase{",comma", "',comma'"},
        ScalarCase{"- item", "'- item'"}, ScalarCase{"? q", "'? q'"}, ScalarCase{": c", "': c'"},
        ScalarCase{"-", "'-'"}, ScalarCase{"?", "'?'"}, ScalarCase{":", "':'"},
        ScalarCase{"key: value", "'key: value'"}, ScalarCase{"ends:", "'ends:'"}, ScalarCase{"---", "'---'"},
        ScalarCase{"...more", "'...more'"}));

// Through YAMLValue "eu-west-2" would stay plain and " x " would be single-quoted; the explicit
// request overrides both.
TEST(YAMLQuoted, AlwaysDoubleQuotes) {
  EXPECT_EQ(*YAMLQuoted("eu-west-2"), "\"eu-west-2\"");
  EXPECT_EQ(*YAMLQuoted(""), "\"\"");
  EXPECT_EQ(*YAMLQuoted("true"), "\"true\"");
  EXPECT_EQ(*YAMLQuoted(" x "), "\" x \"");
}

// The three texts are a byte that never occurs in UTF-8, a lead byte without its continuation, and
// an encoded surrogate (U+D800). Validity is checked before the style, so both entry points fail.
TEST(EncodeYAMLScalar, RefusesInvalidUTF8) {
  for (std::string text : {std::string("bad\xff"), std::string("\xc3"), std::string("\xed\xa0\x80")}) {
    auto got = YAMLValue(text);
    ASSERT_FALSE(got.ok());
    // rfind with position 0 matches only at the start, so this tests for the prefix.
    EXPECT_EQ(got.error().Message().rfind("encoding YAML scalar: ", 0), 0u) << got.error().Message();
    EXPECT_NE(got.error().Message().find("not valid UTF-8"), std::string::npos);
    EXPECT_FALSE(YAMLQuoted(text).ok());
  }
}

// YAMLValue looks for special characters itself and then asks for double quotes. Calling
// EncodeYAMLScalar directly with kPlain shows that the emitter also finds them on its own.
TEST(EncodeYAMLScalar, PlainRequestWithIndicatorsIsQuoted) {
  EXPECT_EQ(*EncodeYAMLScalar("a #b", ScalarStyle::kPlain), "\"a #b\"");
  EXPECT_EQ(*EncodeYAMLScalar("[x]", ScalarStyle::kPlain), "\"[x]\"");
  EXPECT_EQ(*EncodeYAMLScalar("plain", ScalarStyle::kPlain), "plain");
}

}  // namespace
}  // namespace vestak::config
