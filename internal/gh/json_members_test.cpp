/*
 * Checks how MemberReader reads integers and optional texts, comparing both the value and the
 * exact error message. Readers are not shared between a failing input and the next one, because a
 * kept error would make later reads come back empty.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/json_members.hpp"

namespace vestak::gh {
namespace {

TEST(MemberReaderTest, IntegersAreReadByTypeAndRange) {
  struct integerCase {
    const char* answer;
    std::optional<int64_t> want;
    const char* error;  // "" when none
  };
  // INT64_MAX is the last value accepted. One more still fits uint64_t, so it is refused as out of
  // range, not as a wrong type. The [30] row fails in the constructor, so its message speaks of
  // the answer and not of the member.
  const std::vector<integerCase> cases = {
      {R"({"days":30})", 30, ""},
      {R"({"days":-1})", -1, ""},
      {R"({"days":9223372036854775807})", INT64_MAX, ""},
      {R"({})", std::nullopt, ""},
      {R"({"days":null})", std::nullopt, ""},
      {R"({"days":9223372036854775808})", std::nullopt, "decoding retention: member \"days\" is out of range"},
      {R"({"days":"30"})", std::nullopt, "decoding retention: member \"days\" is a string, expected an integer"},
      {R"({"days":30.5})", std::nullopt, "decoding retention: member \"days\" is a number, expected an integer"},
      {R"({"days":true})", std::nullopt, "decoding retention: member \"days\" is a boolean, expected an integer"},
      {R"([30])", std::nullopt, "decoding retention: answer is an array, expected an object"},
  };
  for (const integerCase& c : cases) {
    // Needs a name of its own: the reader keeps a reference to it, and a temporary would be gone
    // before Integer reads.
    nlohmann::json answer = nlohmann::json::parse(c.answer);
    MemberReader members(answer, "retention");
    EXPECT_EQ(members.Integer("days"), c.want) << c.answer;
    EXPECT_EQ(members.err() ? members.err().Message() : "", c.error) << c.answer;
  }
}

TEST(MemberReaderTest, AnOptionalTextTellsAbsentFromEmptyAndRefusesOtherTypes) {
  nlohmann::json answer = nlohmann::json::parse(R"({"policy":"","gone":null})");
  MemberReader members(answer, "setup");
  EXPECT_EQ(members.OptionalText("policy"), std::optional<std::string>(""));
  EXPECT_EQ(members.OptionalText("gone"), std::nullopt);
  EXPECT_EQ(members.OptionalText("missing"), std::nullopt);
  // Absent and null members are ordinary input, so none of the three reads may leave an error
  // behind.
  EXPECT_FALSE(members.err());

  nlohmann::json wrong = nlohmann::json::parse(R"({"policy":7})");
  MemberReader strict(wrong, "setup");
  // The member is there and not null, so Has lets it through and Text records the mismatch; the
  // result must then be nothing, not empty text.
  EXPECT_EQ(strict.OptionalText("policy"), std::nullopt);
  EXPECT_EQ(strict.err().Message(), "decoding setup: member \"policy\" is a number, expected a string");
}

}  // namespace
}  // namespace vestak::gh
