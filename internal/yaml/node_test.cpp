/*
 * Checks how YAML text becomes a node tree: the resolved tags, styles, positions, aliases and line
 * comments of the nodes, and the error texts of refused input. Cases that should parse go through
 * mustParse, which hands back a document even after a failure, and mostly pick nodes by key with
 * valueOf. Refusal cases call Parse directly and look at the error message. Node references point
 * into the tree that a Document shares, so the tests keep a Document alive while they use them.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::yaml {
namespace {

Document mustParse(std::string_view text) {
  auto doc = Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().Message();
  // A failed parse is recorded above, and the caller then gets an empty mapping, so the test runs
  // on without dereferencing a failed result.
  return doc.ok() ? *doc : *Parse("{}");
}

// Steps over the alternating key and value nodes two at a time and returns the value of the first
// matching key. With a missing key it records a failure and returns the root, since a reference
// cannot be null.
const Node& valueOf(const Document& doc, std::string_view key) {
  const auto& c = doc.Root().Children();
  for (size_t i = 0; i + 1 < c.size(); i += 2) {
    if (c[i]->Text() == key) return *c[i + 1];
  }
  ADD_FAILURE() << "no key " << key;
  return doc.Root();
}

TEST(Parse, ResolvesTagsUnderTheCoreSchema) {
  Document doc = mustParse(
      "a: \"true\"\nb: True\nc:\nd: 0x1F\ne: yes\nf: 0o17\ng: -12\nh: 1.5\ni: ~\nj: NULL\nk: 'x'\n"
      "l: !!str 1\nm: 1_000\nn: .inf\no: 0x\np: FALSE\nq: null\nr: 1e3\ns: +7\nt: |\n  true\n");
  struct Case {
    const char* key;
    std::string_view tag;
  } cases[] = {
      {"a", kStrTag},   {"b", kBoolTag}, {"c", kNullTag},  {"d", kIntTag},   {"e", kStrTag},
      {"f", kIntTag},   {"g", kIntTag},  {"h", kFloatTag}, {"i", kNullTag},  {"j", kNullTag},
      {"k", kStrTag},   {"l", kStrTag},  {"m", kStrTag},   {"n", kFloatTag}, {"o", kStrTag},
      {"p", kBoolTag},  {"q", kNullTag}, {"r", kFloatTag}, {"s", kIntTag},   {"t", kStrTag},
  };
  // Quoting, a block literal or an explicit tag makes "true", "x" or 1 a string. Of the plain
  // scalars, yes, 1_000 and a bare 0x stay strings too, because the core schema has no such forms.
  for (const auto& c : cases) EXPECT_EQ(valueOf(doc, c.key).Tag(), c.tag) << c.key;
  EXPECT_EQ(doc.Root().Tag(), kMapTag);
}

TEST(Parse, KeepsStylesTextsAndPositions) {
  Document doc = mustParse("first: plain\nsecond: \"dq\"\nthird: 'sq'\nlist:\n  - one\n  - [two, three]\n");
  const Node& root = doc.Root();
  ASSERT_TRUE(root.IsMapping());
  // Four pairs give eight children, so the key of pair n, counted from 0, sits at index 2n; "list"
  // is pair 3 and has index 6.
  ASSERT_EQ(root.Children().size(), 8u);
  EXPECT_EQ(root.Children()[0]->Text(), "first");
  EXPECT_EQ(root.Children()[6]->Text(), "list");

  const Node& dq = valueOf(doc, "second");
  EXPECT_EQ(dq.Style(), Style::kDoubleQuoted);
  EXPECT_EQ(dq.Text(), "dq");
  EXPECT_EQ(dq.Line(), 2);
  EXPECT_EQ(dq.Column(), 9);  // the opening quote
  EXPECT_EQ(valueOf(doc, "third").Style(), Style::kSingleQuoted);
  EXPECT_EQ(valueOf(doc, "first").Style(), Style::kPlain);

  const Node& list = valueOf(doc, "list");
  ASSERT_TRUE(list.IsSequence());
  EXPECT_EQ(list.Style(), Style::kBlock);
  ASSERT_EQ(list.Children().size(), 2u);
  EXPECT_EQ(list.Children()[0]->Line(), 5);
  // Two spaces, the dash and one space come first, so the position is that of the item's text and
  // not of its dash.
  EXPECT_EQ(list.Children()[0]->Column(), 5);
  const Node& flow = *list.Children()[1];
  EXPECT_EQ(flow.Style(), Style::kFlow);
  ASSERT_EQ(flow.Children().size(), 2u);
  EXPECT_EQ(flow.Children()[1]->Text(), "three");
}

TEST(Parse, ColumnsCountCharacters) {
  Document doc = mustParse("é: ü\n");
  // The key é is one character but two bytes in UTF-8: counted in characters ü is at column 4,
  // counted in bytes it would be at 5.
  EXPECT_EQ(doc.Root().Children()[1]->Column(), 4);
}

TEST(Parse, KeepsAliasesWithTheirTarget) {
  Document doc = mustParse("base: &b\n  x: 1\ncopy: *b\nname: &n Docs\nagain: *n\n");
  const Node& copy = valueOf(doc, "copy");
  ASSERT_TRUE(copy.IsAlias());
  EXPECT_EQ(copy.Text(), "b");
  ASSERT_NE(copy.Alias(), nullptr);
  // Compares addresses: the alias points at the very node in the tree, not at an equal copy.
  EXPECT_EQ(copy.Alias(), &valueOf(doc, "base"));
  EXPECT_TRUE(copy.Resolved().IsMapping());
  EXPECT_EQ(copy.Tag(), kMapTag);
  EXPECT_EQ(copy.Line(), 3);
  EXPECT_EQ(copy.Column(), 7);  // the asterisk
  EXPECT_EQ(valueOf(doc, "base").Anchor(), "b");
  EXPECT_EQ(valueOf(doc, "again").Resolved().Text(), "Docs");
}

TEST(Parse, RefusesAnAliasWithoutAnchor) {
  auto doc = Parse("a: *missing\n");
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().Message(), "line 1, column 4: unknown anchor \"missing\" referenced");
}

// An anchor counts as unknown until its node is complete, so the tree cannot contain itself and
// following aliases comes to an end.
TEST(Parse, RefusesAnAliasInsideTheNodeItNames) {
  auto doc = Parse("a: &x [*x]\n");
  ASSERT_FALSE(doc.ok());
  EXPECT_NE(doc.error().Message().find("unknown anchor \"x\""), std::string::npos);
}

TEST(Parse, LineCommentTable) {
  // The hash starts a comment only after white space, so a#b stays text. The "spaced" line ends in
  // CRLF to show that the carriage return is not part of the comment, and the comment on its own
  // line must not attach to "none" above it. The "last" line only supplies the anchor for the
  // alias.
  Document doc = mustParse(
      "homepage: \"https://example.org\" # vestak: inferred homepage \"https://example.org\"\n"
      "spaced: value   #   wide\r\n"
      "tight: a#b\n"
      "flow: [1, 2] # after flow\n"
      "single: 'x'\t# tab\n"
      "none: value\n"
      "# own line\n"
      "last: &l 1\n"
      "alias: *l #alias\n");
  struct Case {
    const char* key;
    std::string comment;
  } cases[] = {
      {"homepage", "# vestak: inferred homepage \"https://example.org\""},
      {"spaced", "#   wide"},
      {"tight", ""},
      {"flow", "# after flow"},
      {"single", "# tab"},
      {"none", ""},
      {"alias", "#alias"},
  };
  for (const auto& c : cases) EXPECT_EQ(valueOf(doc, c.key).LineComment(), c.comment) << c.key;
  EXPECT_EQ(valueOf(doc, "tight").Text(), "a#b");
}

TEST(Parse, KeepsDuplicateKeys) {
  Document doc = mustParse("a: 1\nb: 2\na: 3\n");
  EXPECT_EQ(doc.Root().Children().size(), 6u);
  const Node* dup = FirstDuplicateKey(doc.Root());
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->Line(), 3);
  auto pairs = MappingPairs(doc.Root());
  ASSERT_FALSE(pairs.ok());
  EXPECT_EQ(pairs.error().Message(), "line 3, column 1: mapping key \"a\" already defined at line 1, column 1");
  // Unlike MappingPairs, Pairs accepts the repeated key.
  EXPECT_TRUE(Pairs(doc.Root()).ok());
}

TEST(Parse, EmptyAndCommentOnlyInputIsAnEmptyMapping) {
  for (std::string_view text : {"", "\n\n", "# only a comment\n  # another\n"}) {
    Document doc = mustParse(text);
    EXPECT_TRUE(doc.Root().IsMapping()) << text;
    EXPECT_TRUE(doc.Root().Children().empty()) << text;
  }
}

TEST(Document, DefaultIsAnEmptyMapping) {
  Document doc;
  EXPECT_TRUE(doc.Root().IsMapping());
  EXPECT_TRUE(doc.Root().Children().empty());
}

TEST(Parse, RefusesASecondDocument) {
  auto doc = Parse("a: 1\n---\nb: 2\n");
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().Message(),
            "line 2, column 1: a second YAML document is not allowed; the file must hold one document");
}

TEST(Parse, RefusesInvalidTextBeforeParsing) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {std::string("a: b\nc: d\xff\n"), "line 2, column 5: invalid UTF-8 byte 0xff in YAML input"},
      {std::string("a: \xc3(\n"), "line 1, column 4: invalid UTF-8 byte 0xc3 in YAML input"},
      {std::string("ab: c\0d\n", 8), "line 1, column 6: NUL byte in YAML input"},
      {std::string("é: x\r\n\0", 8), "line 2, column 1: NUL byte in YAML input"},
      {std::string("# comment \xed\xa0\x80\n"), "line 1, column 11: invalid UTF-8 byte 0xed in YAML input"},
  };
  for (const auto& c : cases) {
    auto doc = Parse(c.text);
    ASSERT_FALSE(doc.ok()) << c.message;
    EXPECT_EQ(doc.error().Message(), c.message);
  }
}

TEST(Parse, ReportsSyntaxErrorsWithPositionAndPrintsNothing) {
  struct Case {
    const char* text;
    const char* prefix;
  } cases[] = {
      {"a: \"x\n", "line 1, column 5: "},
      {"- a\nb: c\n", "line 2, column 1: "},
      {"a: [1,\n", "line 2, column 1: "},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto doc = Parse(c.text);
    // Both captures end before the first assertion, so that a failure message still reaches the
    // real output.
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(doc.ok()) << c.text;
    const std::string message = doc.error().Message();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The next check demands some message text after the position.
    EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), std::string(c.prefix).size()) << message;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "");
  }
}

TEST(Parse, RefusesTooDeepNesting) {
  // The brackets balance, so only the depth of 600, above the limit of 512, can be the reason for
  // refusal.
  std::string deep(600, '[');
  deep += std::string(600, ']');
  auto doc = Parse(deep);
  ASSERT_FALSE(doc.ok());
  EXPECT_NE(doc.error().Message().find("nesting deeper than 512 levels"), std::string::npos);
}

TEST(Parse, NodesOutliveTheirFirstDocumentHandle) {
  const Node* root = nullptr;
  Document kept;
  {
    Document doc = mustParse("a: [1, 2]\n");
    // The copy shares the tree, so the raw pointer stays valid when doc is destroyed at the end of
    // the block.
    kept = doc;
    root = &doc.Root();
  }
  EXPECT_EQ(&kept.Root(), root);
  EXPECT_EQ(root->Children()[1]->Children()[1]->Text(), "2");
}

}  // namespace
}  // namespace vestak::yaml
