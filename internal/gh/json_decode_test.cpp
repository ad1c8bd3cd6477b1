/*
 * Tests the JSON decoder around its nesting bound and on text that is not one JSON value. A table
 * of inputs checks the decoded value, or else the error's text and type. Two further tests copy,
 * move and destroy trees at the bound and far beyond it, where a recursive release could exhaust
 * the stack.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/json_decode.hpp"

namespace vestak::gh {
namespace {

std::string arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The innermost 1 opens no level, so the depth is exactly `levels`: objects(2) gives
// {"a":{"a":1}}.
std::string objects(int levels) {
  std::string out;
  for (int i = 0; i < levels; i++) out += "{\"a\":";
  out += "1";
  return out + std::string(levels, '}');
}

TEST(DecodeJSONTest, NestingIsBoundedBeforeAnyTreeIsBuilt) {
  struct depthCase {
    const char* what;
    std::string text;
    const char* error;  // nullptr: decodes
  };
  // The mixed case nests one object, one array and 511 objects, 513 levels in all. The unclosed
  // case is both too deep and malformed; it must report nesting, since the parse stops at level
  // 513, long before the text ends.
  const std::vector<depthCase> cases = {
      {"arrays at the bound", arrays(512), nullptr},
      {"objects at the bound", objects(512), nullptr},
      {"arrays one past", arrays(513), "nesting deeper than 512 levels"},
      {"objects one past", objects(513), "nesting deeper than 512 levels"},
      {"mixed past", "{\"x\":[" + objects(511) + "]}", "nesting deeper than 512 levels"},
      // 300 kB: deep enough to overflow the stack in a recursive copy.
      {"arrays far past", arrays(150000), "nesting deeper than 512 levels"},
      {"far past and unclosed", std::string(150000, '['), "nesting deeper than 512 levels"},
      {"brackets inside a string", "[\"" + std::string(5000, '[') + "\"]", nullptr},
      {"wide, not deep", "[" + [] {
         std::string s;
         for (int i = 0; i < 5000; i++) s += (i ? ",[]" : "[]");
         return s;
       }() + "]",
       nullptr},
      {"not JSON", "{\"a\":", "invalid JSON"},
      {"trailing text", "{} x", "invalid JSON"},
      {"two values", "[] []", "invalid JSON"},
      {"empty", "", "invalid JSON"},
  };
  for (const depthCase& c : cases) {
    Result<nlohmann::json> decoded = DecodeJSON(c.text);
    if (!c.error) {
      ASSERT_TRUE(decoded.ok()) << c.what << ": " << decoded.error().Message();
      EXPECT_EQ(decoded->dump(), nlohmann::json::parse(c.text).dump()) << c.what;
      continue;
    }
    ASSERT_FALSE(decoded.ok()) << c.what;
    EXPECT_EQ(decoded.error().Message(), c.error) << c.what;
    // The type has to agree with the message: ErrJSONNesting for each nesting case and for none of
    // the invalid ones.
    EXPECT_EQ(decoded.error().Is<ErrJSONNesting>(), std::string(c.error) != "invalid JSON") << c.what;
  }
}

TEST(DecodeJSONTest, AValueAtTheBoundCopiesAndDestroys) {
  Result<nlohmann::json> decoded = DecodeJSON(arrays(512));
  ASSERT_TRUE(decoded.ok());
  std::vector<nlohmann::json> copies(8, *decoded);
  for (const nlohmann::json& copy : copies) EXPECT_EQ(copy, *decoded);
  copies.clear();
  nlohmann::json moved = std::move(*decoded);
  EXPECT_TRUE(moved.is_array());
}

TEST(DecodeJSONTest, ADeepTreeBuiltByHandIsDestroyedWithoutRecursion) {
  // The decoder never builds one, but a value this deep must still be
  // released safely wherever it came from.
  nlohmann::json deep = nlohmann::json::array();
  // Points at the innermost array and steps into each new one, so the tree grows downwards in a
  // loop, without recursion, to 150001 levels.
  nlohmann::json* at = &deep;
  for (int i = 0; i < 150000; i++) {
    at->push_back(nlohmann::json::array());
    at = &at->back();
  }
  // Releases the whole tree here, inside the test body. From this line on `at` points to freed
  // memory and must not be used.
  deep = nullptr;
  EXPECT_TRUE(deep.is_null());
}

}  // namespace
}  // namespace vestak::gh
