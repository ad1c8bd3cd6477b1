/*
 * Fixes how nesting in TOML text is counted and how the reader answers text that is too deep or
 * malformed. The first test compares the measured depth of small samples, the second builds texts
 * at the limit and beyond it with repeat, and the third checks that shallow but broken text still
 * gets the parser's own message.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/toml_read.hpp"

namespace vestak::files {
namespace {

using ::testing::HasSubstr;

// The separator goes between pieces only, so repeat("a", 3, ".") gives "a.a.a", a key of three
// parts.
std::string repeat(const std::string& piece, size_t n, const std::string& sep = "") {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? sep : "") + piece;
  return out;
}

TEST(TOMLRead, CountsKeysTablesAndNestedValuesTogether) {
  struct Case {
    std::string text;
    size_t depth;
  };
  // The result is the deepest point, not a sum over the text: "[a.b.c]" reaches 3, the later "[d]"
  // with e only 2, so 3 is expected. "[[a.b]]" adds a level for its array: 2 parts + 1 + c = 4.
  const Case cases[] = {
      {"", 0},
      {"a = 1\n", 1},
      {"a.b.c = 1\n", 3},
      {"a . \"b.c.d\" . 'e.f' = 1\n", 3},
      {"[a.b]\nc = 1\n", 3},
      {"[[a.b]]\nc = 1\n", 4},
      {"[a.b.c]\n[d]\ne = 1\n", 3},
      {"a = [[1], [2]]\n", 3},
      {"a = {b.c = {d = 1}}\n", 4},
      {"[t]\na = [{b = [{c = 1}]}]\n", 6},
      {"a = \"x.y.z [[[[ {{{{\"\nb = 'q.r[{'\n", 1},
      {"a = \"\"\"\n[[[[\nx.y.z = 1\n\"\"\"\n", 1},
      {"a = '''\n[[[[ '' \n'''\nb.c = 1\n", 2},
      {"a = \"esc \\\" [[[[\"\n", 1},
      {"# [[[[ a.b.c.d\na = 1.5e3 # x.y.z\n", 1},
      {"a = 1979-05-27T07:32:00.999Z\n", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(tomlNestingDepth(c.text), c.depth) << c.text;
}

TEST(TOMLRead, TheDeepestAllowedDocumentParsesAndOneLevelMoreIsRefused) {
  const std::string atLimit = repeat("a", kTOMLDepthLimit, ".") + " = 1\n";
  Result<toml::table> doc = readTOMLDocument(atLimit);
  ASSERT_TRUE(doc.ok()) << doc.error().Message();
  EXPECT_TRUE(doc->contains("a"));

  // The split case needs header and key counted together: 64 + 65 = 129, although each alone is
  // below 128.
  const std::string refused[] = {
      repeat("a", kTOMLDepthLimit + 1, ".") + " = 1\n",
      "[" + repeat("a", kTOMLDepthLimit + 1, ".") + "]\n",
      "[" + repeat("a", kTOMLDepthLimit / 2, ".") + "]\n" + repeat("b", kTOMLDepthLimit / 2 + 1, ".") + " = 1\n",
      "a = " + repeat("[", kTOMLDepthLimit + 1) + repeat("]", kTOMLDepthLimit + 1) + "\n",
      "a = " + repeat("{b = ", kTOMLDepthLimit) + "1" + repeat("}", kTOMLDepthLimit) + "\n",
      // The shapes that overflowed the parser's stack: 50,000 key parts.
      repeat("a", 50000, ".") + " = 1\n",
      "[" + repeat("a", 50000, ".") + "]\n",
  };
  for (const std::string& text : refused) {
    Result<toml::table> r = readTOMLDocument(text);
    // The text is cut to 80 characters because the longest inputs run to about 100,000.
    ASSERT_FALSE(r.ok()) << text.substr(0, 80);
    EXPECT_EQ(r.error().Message(), "TOML nesting exceeds 128 levels");
  }
}

TEST(TOMLRead, SyntaxErrorsAreTheParsersDescription) {
  Result<toml::table> r = readTOMLDocument("[tool\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "Error while parsing table header: expected ']', saw '\\n'");
  Result<toml::table> ok = readTOMLDocument("[tool.ruff]\nline-length = 100\n");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ((*ok)["tool"]["ruff"]["line-length"].value_or(0), 100);
}

}  // namespace
}  // namespace vestak::files
