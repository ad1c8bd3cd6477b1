#include <string>

#include <gtest/gtest.h>

#include "internal/yaml/decode.hpp"

namespace vestak::yaml {
namespace {

// The value node of `v: <text>`.
struct One {
  explicit One(std::string_view value) {
    auto parsed = Parse("v: " + std::string(value) + "\n");
    EXPECT_TRUE(parsed.ok()) << parsed.error().Message();
    if (parsed.ok()) doc = *parsed;
  }
  // Child 0 of the root mapping is the key v and child 1 its value. The reference points into
  // doc's nodes, so it is good only while the document is held.
  const Node& node() const { return *doc.Root().Children()[1]; }
  Document doc;
};

TEST(DecodeFlag, AcceptsBooleansAndFlagWords) {
  struct Case {
    const char* text;
    std::optional<bool> want;  // nullopt: refused
  } cases[] = {
      {"true", true},     {"True", true},   {"TRUE", true},    {"false", false}, {"False", false},
      {"FALSE", false},   {"yes", true},    {"\"yes\"", true}, {"Y", true},      {"'on'", true},
      {"ON", true},       {"On", true},     {"n", false},      {"No", false},    {"NO", false},
      {"off", false},     {"'OFF'", false}, {"Off", false},    {"\"true\"", {}}, {"'false'", {}},
      {"1", {}},          {"0", {}},        {"yEs", {}},       {"[true]", {}},   {"tRUE", {}},
      {"!!bool true", true},
  };
  for (const auto& c : cases) {
    One one(c.text);
    auto got = DecodeFlag(one.node(), "x.flag");
    if (c.want) {
      ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
      EXPECT_EQ(*got, *c.want) << c.text;
    } else {
      EXPECT_FALSE(got.ok()) << c.text;
    }
  }
}

TEST(DecodeFlag, NamesTheValueAndPosition) {
  One one("\"true\"");
  auto got = DecodeFlag(one.node(), "repository.has_wiki");
  ASSERT_FALSE(got.ok());
  // The column is that of the opening quote, not of the first character inside it.
  EXPECT_EQ(got.error().Message(), "line 1, column 4: cannot decode !!str \"true\" into repository.has_wiki (flag)");
}

TEST(DecodeBool, AcceptsOnlyResolvedBooleans) {
  EXPECT_TRUE(*DecodeBool(One("True").node()));
  EXPECT_FALSE(*DecodeBool(One("false").node()));
  // The empty text leaves v without a value, which resolves as null and not as a boolean.
  for (const char* text : {"yes", "\"true\"", "1", "", "on"}) {
    EXPECT_FALSE(DecodeBool(One(text).node()).ok()) << text;
  }
}

TEST(DecodeText, KeepsTheLiteralText) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"yes", "yes"}, {"True", "True"}, {"0x1F", "0x1F"}, {"1.50", "1.50"}, {"\"quoted\"", "quoted"}, {"~", ""},
  };
  // 0x1F and 1.50 come back as written, since DecodeText does not go through a number; ~ is null
  // and gives the empty text.
  for (const auto& c : cases) {
    auto got = DecodeText(One(c.text).node());
    ASSERT_TRUE(got.ok()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
  EXPECT_FALSE(DecodeText(One("{a: 1}").node(), "x").ok());
}

TEST(DecodeInt, ReadsCoreIntegers) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  } cases[] = {
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {"0x1F", 31},
      {"0o17", 15},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", {}},
      {"\"5\"", {}},
      {"1.0", {}},
      {"five", {}},
      {"[1]", {}},
  };
  // The refusals come from two places: 9223372036854775808 has the integer tag but overflows,
  // while "5", 1.0, five and [1] do not have that tag.
  for (const auto& c : cases) {
    auto got = DecodeInt(One(c.text).node(), "n");
    if (c.want) {
      ASSERT_TRUE(got.ok()) << c.text << ": " << got.error().Message();
      EXPECT_EQ(*got, *c.want) << c.text;
    } else {
      EXPECT_FALSE(got.ok()) << c.text;
    }
  }
  EXPECT_EQ(DecodeInt(One("9223372036854775808").node(), "n").error().Message(),
            "line 1, column 4: integer \"9223372036854775808\" for n does not fit in 64 bits");
}

TEST(DecodeTextList, ReadsSequencesOfScalars) {
  auto got = DecodeTextList(One("[a, 1, true, ~, \"q\"]").node());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, (std::vector<std::string>{"a", "1", "true", "", "q"}));
  EXPECT_TRUE(DecodeTextList(One("[]").node())->empty());
  auto nested = DecodeTextList(One("[a, [b]]").node(), "topics");
  ASSERT_FALSE(nested.ok());
  // In v: [a, [b]] the inner list opens at column 8, and it is item 1 counted from 0.
  EXPECT_EQ(nested.error().Message(), "line 1, column 8: cannot decode !!seq into topics[1] (text)");
  EXPECT_FALSE(DecodeTextList(One("text").node(), "topics").ok());
}

TEST(DecodeTextMap, RefusesDuplicateKeys) {
  auto got = DecodeTextMap(One("{x: 1, website: w}").node());
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->at("x"), "1");
  auto dup = DecodeTextMap(One("{x: 1, x: 2}").node(), "pages.links");
  ASSERT_FALSE(dup.ok());
  EXPECT_NE(dup.error().Message().find("mapping key \"x\" already defined"), std::string::npos);
}

TEST(DecodeValue, DecodesByResolvedTagAndFollowsAliases) {
  // The plain yes has no boolean tag and stays text here, although DecodeFlag would take it; 0x10
  // becomes 16.
  auto doc = Parse("a: &x {n: 1, f: 1.5, b: yes, t: true, z: ~, l: [s, 0x10]}\nb: *x\n");
  ASSERT_TRUE(doc.ok());
  auto v = DecodeValue(doc->Root());
  ASSERT_TRUE(v.ok());
  Value::Mapping inner{{"n", Value(int64_t{1})}, {"f", Value(1.5)},  {"b", Value("yes")},
                       {"t", Value(true)},       {"z", Value()},     {"l", Value(Value::Sequence{Value("s"), Value(int64_t{16})})}};
  // The alias under b must decode to a full copy of what a holds.
  Value want(Value::Mapping{{"a", Value(inner)}, {"b", Value(inner)}});
  EXPECT_TRUE(*v == want);
}

// Each level holds ten aliases to the one before, so a0 costs 11 nodes, a1 111 and a5 1111111. The
// root and a0 to a4 use 123456 of the budget of 1000000, so it runs out while a5 is expanded.
TEST(DecodeValue, StopsAliasExpansion) {
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 9; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + prev;
    for (int j = 0; j < 9; ++j) text += ", " + prev;
    text += "]\n";
  }
  auto doc = Parse(text);
  ASSERT_TRUE(doc.ok()) << doc.error().Message();
  auto v = DecodeValue(doc->Root());
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.error().Message().find("too many values through aliases"), std::string::npos);
}

TEST(MapByKey, ReadsKeysAndRefusesOtherShapes) {
  auto doc = Parse("b: 1\na: 2\n");
  auto m = MapByKey(doc->Root());
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->size(), 2u);
  EXPECT_EQ(m->at("a")->Text(), "2");
  // A list at the root is the refused shape; its position is that of the first dash.
  auto seq = Parse("- a\n");
  auto bad = MapByKey(seq->Root());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "line 1, column 1: expected a mapping, got !!seq");
}

}  // namespace
}  // namespace vestak::yaml
