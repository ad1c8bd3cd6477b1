/*
 * Checks the comparison and filtering of label and variable rows with hand-made lists and results,
 * without a client. The compare functions make the plan, and the completed functions are then fed
 * an ApplyResult in which one entry was applied, one was refused and one was not reached.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/settings/labels_stage.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::settings {
namespace {

using model::LabelEntry;
using model::VariableEntry;
using ::testing::ElementsAre;
using ::testing::Field;

TEST(LabelsStageTest, LabelValueQuotesTheDescription) {
  EXPECT_EQ(formatLabelValue({"bug", "d73a4a", ""}), "#d73a4a");
  EXPECT_EQ(formatLabelValue({"bug", "d73a4a", "Say \"hi\""}), "#d73a4a \"Say \\\"hi\\\"\"");
}

// The name key finds `docs` for `Docs`, yet the differing spelling still counts as an update,
// while a differing case in the colour alone does not. With two live twins the later one is
// compared, as Before shows.
TEST(LabelsStageTest, CompareMatchesNamesWithoutLetterCase) {
  struct Case {
    const char* name;
    std::vector<LabelEntry> live;
    const char* category;
    const char* before;
  };
  const LabelEntry declared{"Docs", "0E8A16", "Documentation"};
  std::vector<Case> cases = {
      {"name case differs", {{"docs", "0e8a16", "Documentation"}}, "would update", "#0e8a16 \"Documentation\""},
      {"colour case only", {{"Docs", "0e8a16", "Documentation"}}, "no change", "#0e8a16 \"Documentation\""},
      {"description differs", {{"Docs", "0E8A16", "Docs"}}, "would update", "#0E8A16 \"Docs\""},
      {"missing", {{"bug", "0E8A16", "Documentation"}}, "would create", ""},
      {"later live twin wins",
       {{"docs", "ffffff", "x"}, {"DOCS", "0E8A16", "Documentation"}},
       "would update",
       "#0E8A16 \"Documentation\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = compareLabels({declared}, c.live);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "Docs");
    EXPECT_EQ(rows[0].Category, c.category);
    EXPECT_EQ(rows[0].Value, "#0E8A16 \"Documentation\"");
    EXPECT_EQ(rows[0].Before, c.before);
  }
  EXPECT_FALSE(hasLabelChanges(compareLabels({declared}, {{"Docs", "0e8a16", "Documentation"}})));
}

// Four rows shrink to three: `same` is unchanged, `Written` was applied, and the refused write
// comes back as a nameless skip row. `unreached` is in neither list and drops out, and so does the
// planned row of `refused`.
TEST(LabelsStageTest, CompletedLabelsKeepWhatStands) {
  auto rows = compareLabels({{"same", "000000", "S"}, {"Written", "000000", "W"}, {"refused", "000000", "R"},
                             {"unreached", "000000", "U"}},
                            {{"same", "000000", "S"}});
  gh::ApplyResult result;
  result.applied.push_back(gh::CreateLabelOp("Written"));
  result.skipped.push_back({gh::CreateLabelOp("refused"), Error::New("refused")});
  auto kept = completedLabels(rows, result);
  EXPECT_THAT(kept, ElementsAre(Field(&LabelResult::Name, "same"), Field(&LabelResult::Name, "Written"),
                                Field(&LabelResult::Name, "")));
  EXPECT_EQ(kept[1].Category, "would create");
  EXPECT_EQ(kept[2].Category, "would skip (insufficient scope)");
  EXPECT_EQ(kept[2].Operation, gh::CreateLabelOp("refused"));
}

// Live `foo` holds the same value as `FOO` and is unchanged with an empty Before; `BAR` goes from
// "a" to "b"; `NEW` is created with an empty value, shown as a pair of quotes.
TEST(LabelsStageTest, VariableRowsCompareValuesOnly) {
  auto rows = compareVariables({{"FOO", "a"}, {"BAR", "b"}, {"NEW", ""}}, {{"foo", "a"}, {"bar", "a"}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (VariableResult{"FOO", stage::LabelCategory::NoChange, "\"a\"", "", "\"a\"", "", {}}));
  EXPECT_EQ(rows[1],
            (VariableResult{"BAR", stage::LabelCategory::WouldUpdate, "\"a\" -> \"b\"", "\"a\"", "\"b\"", "", {}}));
  EXPECT_EQ(rows[2], (VariableResult{"NEW", stage::LabelCategory::WouldCreate, "\"\"", "", "\"\"", "", {}}));
}

// Unlike the skip row of a label, the one for a variable carries its name, so REFUSED can be
// matched by name.
TEST(LabelsStageTest, CompletedVariablesKeepWhatStands) {
  auto rows =
      compareVariables({{"SAME", "a"}, {"Written", "b"}, {"REFUSED", "c"}, {"UNREACHED", "d"}}, {{"same", "a"}});
  gh::ApplyResult result;
  gh::Operation written{gh::OperationKind::kCreateVariable, false, "", "Written"};
  gh::Operation refused{gh::OperationKind::kCreateVariable, false, "", "REFUSED"};
  result.applied.push_back(written);
  result.skipped.push_back({refused, Error::New("refused")});
  auto kept = completedVariables(rows, &result);
  EXPECT_THAT(kept, ElementsAre(Field(&VariableResult::Name, "SAME"), Field(&VariableResult::Name, "Written"),
                                Field(&VariableResult::Name, "REFUSED")));
  EXPECT_EQ(kept[2].Category, "would skip (insufficient scope)");
  EXPECT_EQ(kept[2].Annotation, "token missing required scope");
  EXPECT_EQ(kept[2].Operation, refused);
  // With no result nothing counts as applied, so the planned creations drop out as well.
  EXPECT_THAT(completedVariables(rows, nullptr), ElementsAre(Field(&VariableResult::Name, "SAME")));
}

}  // namespace
}  // namespace vestak::settings
