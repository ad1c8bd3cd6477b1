/*
 * Checks the rows that compareRuleset makes from a declared ruleset and a live one. The declared
 * side is built as a record whose unset keys stay absent; the live side is either null or a JSON
 * answer passed through gh::rulesetFromResponse, so these tests depend on that parsing too. The
 * rows are then checked for which keys appear, in what order, and for their category, value and
 * before texts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "internal/gh/ruleset.hpp"
#include "internal/settings/ruleset_stage.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using namespace model;

/// A live ruleset as GitHub would answer for the given rules list.
RulesetSettings liveRuleset(const nlohmann::json& fields) {
  // Supplies the three keys a test would otherwise have to repeat, so each test spells out only
  // what matters to it.
  nlohmann::json answer = {
      {"enforcement", "active"}, {"bypass_actors", nlohmann::json::array()}, {"rules", nlohmann::json::array()}};
  // A given key replaces the default whole and is not merged: passing "rules" discards the empty
  // list above. An empty argument has no items and leaves the defaults as they are.
  for (const auto& [k, v] : fields.items()) answer[k] = v;
  return gh::rulesetFromResponse(answer);
}

// Finds the first row of a field by linear search. The pointer aims into the caller's vector, so
// it holds only while that vector lives and is not resized. Null means no such row, which is why
// callers assert on it before reading.
const stage::RepoSettingResult* row(const std::vector<stage::RepoSettingResult>& rows, const std::string& field) {
  for (const auto& r : rows) {
    if (r.Field == field) return &r;
  }
  return nullptr;
}

TEST(RulesetStageTest, NoLiveRulesetMakesEveryDeclaredKeyAChange) {
  RulesetSettings declared;
  declared.Enforcement = "active";
  declared.Rules = RulesetRules{};
  declared.Rules->Deletion = true;
  auto rows = compareRuleset(declared, nullptr);
  // ElementsAre also fixes the number and order of rows, so an undeclared key that produced a row
  // would fail here.
  EXPECT_THAT(rows, ElementsAre(Field(&stage::RepoSettingResult::Field, "enforcement"),
                                Field(&stage::RepoSettingResult::Field, "rules.deletion")));
  for (const auto& r : rows) {
    EXPECT_EQ(r.Category, "would set");
    EXPECT_EQ(r.Before, "");
    EXPECT_EQ(r.Section, "ruleset");
  }
}

TEST(RulesetStageTest, ListsCompareAsSetsOfTexts) {
  RulesetSettings declared;
  // The first actor has no id, so its text is only type and mode; the second carries id 5 between
  // them.
  declared.BypassActors =
      std::vector<RulesetBypassActor>{{std::nullopt, "DeployKey", "always", {}}, {5, "RepositoryRole", "always", {}}};
  declared.Conditions =
      RulesetConditions{RulesetRefName{std::vector<std::string>{"main", "dev"}, std::vector<std::string>{}, {}}, {}};
  RulesetRules rules;
  rules.RequiredStatusChecks = RulesetStatusChecks{
      true,
      RulesetStatusChecksParameters{std::nullopt, std::nullopt, std::vector<RulesetStatusCheck>{{"ci", 15368, {}}}, {}},
      {}};
  declared.Rules = rules;

  // Actors and included refs come back in the opposite order to the declaration, which must not
  // count as a change. The excluded ref and the missing integration id are the real differences.
  RulesetSettings live = liveRuleset(
      {{"bypass_actors",
        {{{"actor_id", 5}, {"actor_type", "RepositoryRole"}, {"bypass_mode", "always"}},
         {{"actor_id", nullptr}, {"actor_type", "DeployKey"}, {"bypass_mode", "always"}}}},
       {"conditions", {{"ref_name", {{"include", {"dev", "main"}}, {"exclude", {"tmp"}}}}}},
       {"rules",
        {{{"type", "required_status_checks"}, {"parameters", {{"required_status_checks", {{{"context", "ci"}}}}}}}}}});
  auto rows = compareRuleset(declared, &live);

  const stage::RepoSettingResult* actors = row(rows, "bypass_actors");
  ASSERT_NE(actors, nullptr);
  EXPECT_EQ(actors->Category, "no change");
  EXPECT_EQ(actors->Value, "DeployKey (always), RepositoryRole 5 (always)");
  EXPECT_EQ(actors->Before, actors->Value) << "an unchanged list shows the declared order";

  const stage::RepoSettingResult* exclude = row(rows, "conditions.ref_name.exclude");
  ASSERT_NE(exclude, nullptr);
  EXPECT_EQ(exclude->Category, "would set");
  EXPECT_EQ(exclude->Value, "(none)");
  EXPECT_EQ(exclude->Before, "tmp");

  const stage::RepoSettingResult* checks = row(rows, "rules.required_status_checks.parameters.required_status_checks");
  ASSERT_NE(checks, nullptr);
  EXPECT_EQ(checks->Category, "would set") << "a check with an integration id differs from one without";
  EXPECT_EQ(checks->Value, "ci (15368)");
  EXPECT_EQ(checks->Before, "ci");
}

TEST(RulesetStageTest, ParametersCountOnlyWhileTheRuleIsDeclaredEnabled) {
  RulesetSettings declared;
  RulesetRules rules;
  rules.Creation = false;
  RulesetPullRequestParameters params;
  params.RequiredApprovingReviewCount = 2;
  rules.PullRequest = RulesetPullRequest{false, params, {}};
  // The rule is enabled but its parameter is absent, so only the rule itself gets a row.
  rules.CodeScanning = RulesetCodeScanning{true, RulesetCodeScanningParameters{std::nullopt, {}}, {}};
  declared.Rules = rules;
  RulesetSettings live = liveRuleset({});
  auto rows = compareRuleset(declared, &live);
  // The declared review count of 2 yields no row because its pull request rule is declared
  // disabled.
  EXPECT_THAT(rows, ElementsAre(Field(&stage::RepoSettingResult::Field, "rules.creation"),
                                Field(&stage::RepoSettingResult::Field, "rules.pull_request"),
                                Field(&stage::RepoSettingResult::Field, "rules.code_scanning")));
  for (const auto& r : rows) EXPECT_EQ(r.Category, r.Field == "rules.code_scanning" ? "would set" : "no change");
  EXPECT_EQ(rows[1].Value, "disabled");
  EXPECT_EQ(rows[1].Before, "disabled") << "a rule missing live reads as disabled";
}

}  // namespace
}  // namespace vestak::settings
