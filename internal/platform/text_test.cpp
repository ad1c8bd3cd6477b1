/*
 * Fixes the exact bytes the text helpers return for trimming, ASCII case folding, replacing, line
 * lookup, splitting and escaping. The larger tests hold a local table of inputs and wanted
 * results, and a loop runs the helper on each row, streaming the input or offset so a failure
 * names its row. Non-ASCII text is spelled as hex escapes, so the expected bytes do not depend on
 * the encoding of the source. A literal is cut in two where the next letter would be read as
 * another hex digit, as in "\x83" "caf".
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "internal/platform/text.hpp"

namespace vestak::platform {
namespace {

using Pieces = std::vector<std::string_view>;

// One input is checked against all three functions, so a row shows that each side is trimmed on
// its own: "\va\f" gives "a\f" from the left, "\va" from the right and "a" from both. A text made
// only of characters in the set must come out empty all three ways.
TEST(Trim, BySet) {
  struct Case {
    std::string_view in, chars, left, right, both;
  } cases[] = {
      {"", kASCIISpace, "", "", ""},
      {" \t\n\v\f\r", kASCIISpace, "", "", ""},
      {" \t a b \r\n", kASCIISpace, "a b \r\n", " \t a b", "a b"},
      {"\va\f", kASCIISpace, "a\f", "\va", "a"},
      // A narrower set keeps the other blanks.
      {"\v a\t\f", " \t", "\v a\t\f", "\v a\t\f", "\v a\t\f"},
      {" \ta\t ", " \t", "a\t ", " \ta", "a"},
      {"\n\nx\n", "\n", "x\n", "\n\nx", "x"},
      // No-break space is not ASCII space.
      {"\xc2\xa0x", kASCIISpace, "\xc2\xa0x", "\xc2\xa0x", "\xc2\xa0x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimLeft(c.in, c.chars), c.left) << c.in;
    EXPECT_EQ(TrimRight(c.in, c.chars), c.right) << c.in;
    EXPECT_EQ(Trim(c.in, c.chars), c.both) << c.in;
  }
}

// Spaces here can be several bytes long, so the trim at the end has to recognise a whole sequence:
// the three bytes e3 80 80 go together and leave "a b". Bytes that do not decode count as text and
// stop the trim.
TEST(Trim, UnicodeSpace) {
  struct Case {
    std::string_view in, want;
  } cases[] = {
      {"", ""},
      {"  ", ""},
      {"\xc2\xa0 a b\xe3\x80\x80", "a b"},      // no-break and ideographic space
      {"\xe2\x80\x83" "caf\xc3\xa9\n", "caf\xc3\xa9"},  // em space
      {" \xff ", "\xff"},                       // an invalid byte is text
      {"a\xc3 ", "a\xc3"},                      // a cut sequence too
  };
  for (const auto& c : cases) EXPECT_EQ(TrimUnicodeSpace(c.in), c.want) << c.in;
}

TEST(LowerASCII, LettersOnly) {
  EXPECT_EQ(LowerASCII("HeLLo-World_09"), "hello-world_09");
  // Non-ASCII letters and their bytes stay as they are.
  EXPECT_EQ(LowerASCII("\xc3\x89T\xc3\xa9"), "\xc3\x89t\xc3\xa9");
  // The explicit length 3 keeps the NUL inside the view; built from the bare literal, the text
  // would end after "A".
  EXPECT_EQ(LowerASCII(std::string_view("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_TRUE(EqualFoldASCII("GitHub.COM", "github.com"));
  EXPECT_FALSE(EqualFoldASCII("github.co", "github.com"));
  // The two letters differ only by 0x20 in their second byte (0x89 and 0xA9), the same distance as
  // between "A" and "a", so folding that bit on every byte would wrongly call them equal.
  EXPECT_FALSE(EqualFoldASCII("\xc3\x89", "\xc3\xa9"));
}

// In the row "{{{{" the needle matches at 0 and at 2. The two replacements put a new "{{" side by
// side in the middle of the result, and it has to stay.
TEST(ReplaceAll, Table) {
  struct Case {
    std::string_view text, from, to, want;
  } cases[] = {
      {"", "a", "b", ""},
      {"a.b.c", ".", "-", "a-b-c"},
      {"aaa", "a", "aa", "aaaaaa"},          // replacements are not searched again
      {"{{{{", "{{", "{''{", "{''{{''{"},
      {"abcabc", "abc", "", ""},
      {"x[[N]]y[[N]]", "[[N]]", "name", "xnameyname"},
      {"aaaa", "aa", "b", "bb"},             // left to right, no overlap
      {"text", "", "x", "text"},             // an empty needle changes nothing
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.want) << c.text;
  // "aa" occurs at 0, 1 and 2, but counting goes on after the end of a match, so only 0 and 2
  // count. That agrees with the number of replacements ReplaceAll makes, and so does the zero for
  // an empty needle below.
  EXPECT_EQ(CountOf("aaaa", "aa"), 2u);
  EXPECT_EQ(CountOf("<!-- a --><!-- a -->", "<!-- a -->"), 2u);
  EXPECT_EQ(CountOf("abc", ""), 0u);
}

// The wanted pair is the start of the line and the offset just past its last byte, without the LF.
// In the sample text the LFs stand at 3, 8 and 9 and the size is 14, so offset 9 is itself the LF
// of an empty line and gives {9, 9}. An offset equal to the size is valid input.
TEST(LineBounds, TheLineHoldingAByte) {
  struct Case {
    std::string_view text;
    size_t at;
    std::pair<size_t, size_t> want;
  };
  const std::string_view text = "one\ntwo\r\n\nlast";
  for (const Case& c : std::vector<Case>{
           {text, 0, {0, 3}},     // the first line
           {text, 3, {0, 3}},     // its LF belongs to it
           {text, 4, {4, 8}},     // a CR before the LF stays in the line
           {text, 9, {9, 9}},     // an empty line
           {text, 12, {10, 14}},  // the last line has no LF
           {text, 14, {10, 14}},  // the end of the text
           {"", 0, {0, 0}},
       }) {
    EXPECT_EQ(LineBounds(c.text, c.at), c.want) << c.at;
  }
}

// Keeping empties, n separators give n + 1 pieces, so the empty text gives one empty piece and
// "//" gives three. Dropping them can leave no piece at all.
TEST(Split, KeepingAndDroppingEmpties) {
  struct Case {
    std::string_view in;
    Pieces keep, drop;
  } cases[] = {
      {"", {""}, {}},
      {"a", {"a"}, {"a"}},
      {"a/b/c", {"a", "b", "c"}, {"a", "b", "c"}},
      {"/a//b/", {"", "a", "", "b", ""}, {"a", "b"}},
      {"//", {"", "", ""}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Split(c.in, '/'), c.keep) << c.in;
    EXPECT_EQ(Split(c.in, '/', Empties::kDrop), c.drop) << c.in;
  }
  EXPECT_EQ(Split("line\n\nlast\n", '\n'), (Pieces{"line", "", "last", ""}));
  // Matching runs from the left without overlap: the first two of the three LFs are the separator
  // and the third starts the next piece. The separator at the end leaves a last empty piece.
  EXPECT_EQ(Split("a\n\n\nb\n\n", "\n\n"), (Pieces{"a", "\nb", ""}));
  EXPECT_EQ(Split("a,b", ""), (Pieces{"a,b"}));
}

// A run of spaces separates once, and spaces at either end make no empty field. An invalid byte is
// part of its field.
TEST(Split, UnicodeFields) {
  struct Case {
    std::string_view in;
    Pieces want;
  } cases[] = {
      {"", {}},
      {" \t\n", {}},
      {"one  two\tthree", {"one", "two", "three"}},
      {"\xc2\xa0" "a\xe2\x80\x83" "b ", {"a", "b"}},
      {"x\xff y", {"x\xff", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitUnicodeFields(c.in), c.want) << c.in;
}

// The two escapers differ on purpose: EscapeHTML writes a double quote as &#34; and passes invalid
// bytes through, while EscapeXML writes &quot; and must give well-formed characters.
TEST(Escape, HTMLAndXML) {
  EXPECT_EQ(EscapeHTML("<a href=\"x\">Tom & Jerry's</a>"),
            "&lt;a href=&#34;x&#34;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  EXPECT_EQ(EscapeHTML("caf\xc3\xa9 \xff"), "caf\xc3\xa9 \xff");
  struct Case {
    std::string_view in, want;
  } xml[] = {
      {"<b>\"Tom\" & 'Jerry'</b>", "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {std::string_view("a\0b\x1b" "c\x7f", 6), "abc\x7f"},   // controls XML forbids are dropped
      {"\xef\xbf\xbe!", "!"},                                 // U+FFFE is not an XML character
      {"\xff", "\xef\xbf\xbd"},                               // invalid UTF-8 becomes U+FFFD
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
  };
  for (const auto& c : xml) EXPECT_EQ(EscapeXML(c.in), c.want) << c.in;
}

// The extra plain characters reach only PercentEncode, so "/" stays escaped in the query column of
// every row. QueryEscape turns a space into "+", which is why a literal "+" has to become %2B.
TEST(Escape, PercentAndQuery) {
  struct Case {
    std::string_view in, alsoPlain, percent, query;
  } cases[] = {
      {"AZaz09-._~", "", "AZaz09-._~", "AZaz09-._~"},
      {"a b/c", "", "a%20b%2Fc", "a+b%2Fc"},
      {"a b/c", "/", "a%20b/c", "a+b%2Fc"},
      {"50%+&=?#", "", "50%25%2B%26%3D%3F%23", "50%25%2B%26%3D%3F%23"},
      {"\xc3\xa9\n", "", "%C3%A9%0A", "%C3%A9%0A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentEncode(c.in, c.alsoPlain), c.percent) << c.in;
    EXPECT_EQ(QueryEscape(c.in), c.query) << c.in;
  }
}

// The formats part at control characters: JSON leaves 0x7F as it is and uses lower-case hex
// digits, TOML escapes it and uses upper-case ones.
TEST(Escape, JSONAndTOMLStrings) {
  struct Case {
    std::string_view in, json, toml;
  } cases[] = {
      {"plain", "\"plain\"", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\"", "\"\\b\\t\\n\\f\\r\""},
      {std::string_view("\0\x1b\x7f", 3), "\"\\u0000\\u001b\x7f\"", "\"\\u0000\\u001B\\u007F\""},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"a\xff", "\"a\xef\xbf\xbd\"", "\"a\xef\xbf\xbd\""},
      {"/", "\"/\"", "\"/\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JSONString(c.in), c.json) << c.in;
    EXPECT_EQ(TOMLString(c.in), c.toml) << c.in;
  }
  // The length 10 covers the nine characters of the literal and its terminating NUL, so a NUL
  // takes part in the round trip too.
  std::string tricky = std::string("q\"b\\c\x01\x1f\t\n", 10) + "\xc3\xa9\xe2\x80\xae";
  // Reading the result back with a separate parser shows that the escapes mean the original text,
  // not just that they match a table.
  EXPECT_EQ(nlohmann::json::parse(JSONString(tricky)).get<std::string>(), tricky);
}

}  // namespace
}  // namespace vestak::platform
