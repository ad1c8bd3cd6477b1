/*
 * Pins the report words of each operation kind and the equality of Operation values. The first
 * test walks a table of plain kind numbers, and the second covers what that table cannot show: the
 * "enable" direction, quoted names and comparison.
 */
#include <gtest/gtest.h>

#include "internal/gh/operations.hpp"

namespace vestak::gh {
namespace {

TEST(OperationTest, WordsOfEveryKind) {
  // The kinds are written as numbers, not enumerator names, so renumbering the enum makes this
  // test fail. Op() fills in nothing but the kind, which is why the switches read "disable" and
  // the label and variable kinds end in an empty pair of quotes.
  const std::vector<std::pair<int, std::string>> words = {
      {1, "fetch actions permissions"},
      {2, "fetch selected actions permissions"},
      {3, "set actions permissions"},
      {4, "set selected actions permissions"},
      {5, "disable actions for selected policy transition"},
      {6, "disable actions for selected policy update"},
      {7, "fetch workflow permissions"},
      {8, "set workflow permissions"},
      {9, "fetch private vulnerability reporting"},
      {10, "fetch vulnerability alerts"},
      {11, "fetch automated security fixes"},
      {12, "disable private vulnerability reporting"},
      {13, "disable vulnerability alerts"},
      {14, "disable automated security fixes"},
      {15, "patch repo settings"},
      {16, "set topics"},
      {17, "fetch security and analysis"},
      {18, "fetch code scanning setup"},
      {19, "set code scanning setup"},
      {20, "fetch code quality setup"},
      {21, "set code quality setup"},
      {22, "create label \"\""},
      {23, "update label \"\""},
      {24, "list rulesets"},
      {25, "fetch ruleset"},
      {26, "set ruleset"},
      {27, "fetch immutable releases"},
      {28, "disable immutable releases"},
      {29, "fetch actions artifact and log retention"},
      {30, "set actions artifact and log retention"},
      {31, "fetch fork pull request contributor approval"},
      {32, "set fork pull request contributor approval"},
      {33, "fetch variables"},
      {34, "create variable \"\""},
      {35, "update variable \"\""},
      {36, "fetch pages repository"},
      {37, "fetch pages"},
      {38, "create pages"},
      {39, "set pages build type"},
      {40, "set pages domain"},
      {41, "enforce pages https"},
      {42, "fetch pages environment"},
      {43, "list pages environment policies"},
      {44, "create pages environment"},
      {45, "create pages environment branch policy"},
      {46, "fetch pages branch"},
      {0, ""},
      {47, ""},
      {-1, ""},
  };
  // The last three rows are kNone, the number after the last kind and a negative one, and each
  // must give empty words. Casting such numbers is well defined because the enum has int as its
  // fixed underlying type.
  for (const auto& [kind, text] : words) {
    EXPECT_EQ(Op(OperationKind(kind)).String(), text) << "kind " << kind;
  }
}

TEST(OperationTest, SwitchDirectionAndNames) {
  EXPECT_EQ(SecurityFeatureOp(OperationKind::kSetVulnerabilityAlerts, false).String(), "disable vulnerability alerts");
  EXPECT_EQ(SecurityFeatureOp(OperationKind::kSetImmutableReleases, true).String(), "enable immutable releases");
  EXPECT_EQ(SecurityFeatureOp(OperationKind::kSetPrivateVulnerabilityReporting, true).String(),
            "enable private vulnerability reporting");
  // Quotes inside the name come out with a backslash, so the end of the label stays recognisable.
  EXPECT_EQ(CreateLabelOp("good \"first\"").String(), "create label \"good \\\"first\\\"\"");
  EXPECT_EQ(UpdateLabelOp("bug").String(), "update label \"bug\"");
  // The header offers no builder for variable steps, so the fields are given in declaration order:
  // kind, enable, label, variable.
  Operation var{OperationKind::kCreateVariable, false, "", "GO_VERSION"};
  EXPECT_EQ(var.String(), "create variable \"GO_VERSION\"");
  EXPECT_EQ(CreateLabelOp("a"), CreateLabelOp("a"));
  // The label is the same, so the kind alone makes the two differ.
  EXPECT_NE(CreateLabelOp("a"), UpdateLabelOp("a"));
}

}  // namespace
}  // namespace vestak::gh
