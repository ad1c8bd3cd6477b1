/*
 * Checks the row functions of the Actions stage without a client: settings are filled in by hand,
 * compareActions makes the rows, and suppressActionsReadWarnings is given made-up read warnings.
 * The tests pin which rows become skips, where those rows end up and what is left to write.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/errors.hpp"
#include "internal/settings/actions_stage.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::settings {
namespace {

using model::ActionsSettings;
using ::testing::ElementsAre;
using ::testing::Field;

// Builds the error of a refused read; the operation kind is the part by which
// suppressActionsReadWarnings chooses its keys.
Error refusedRead(gh::OperationKind kind) {
  auto scope = std::make_shared<gh::ErrInsufficientScope>();
  scope->status_code = 403;
  scope->operation = gh::Op(kind);
  return Error(scope);
}

// `enabled` goes from false to true and `sha_pinning_required` from true to false, so both widen
// access and follow `verified_allowed` into the skips. `allowed_actions` is equal on both sides
// and stays in front as "no change".
TEST(ActionsStageTest, RefusedListsAlsoSkipTheCoreChangesThatWidenAccess) {
  ActionsSettings declared;
  declared.Enabled = true;
  declared.AllowedActions = "selected";
  declared.SHAPinningRequired = false;
  declared.VerifiedAllowed = true;
  ActionsSettings live;
  live.Enabled = false;
  live.AllowedActions = "selected";
  live.SHAPinningRequired = true;
  auto rows =
      suppressActionsReadWarnings(compareActions(declared, live),
                                  {refusedRead(gh::OperationKind::kFetchSelectedActionsPermissions)}, declared, live);
  EXPECT_THAT(rows, ElementsAre(Field(&stage::RepoSettingResult::Field, "allowed_actions"),
                                Field(&stage::RepoSettingResult::Field, "verified_allowed"),
                                Field(&stage::RepoSettingResult::Field, "enabled"),
                                Field(&stage::RepoSettingResult::Field, "sha_pinning_required")));
  EXPECT_EQ(rows[0].Category, "no change");
  for (size_t i = 1; i < rows.size(); i++) {
    EXPECT_EQ(rows[i].Category, "would skip (insufficient scope)");
    EXPECT_EQ(rows[i].Section, "actions");
  }
  EXPECT_TRUE(actionsChanges(rows).empty()) << "nothing is left to write";
}

// The two lists differ only in order, so the key counts as unchanged, and the text is joined from
// the sorted items.
TEST(ActionsStageTest, PatternsCompareSortedAndKeepTheirItems) {
  ActionsSettings declared;
  declared.PatternsAllowed = std::vector<std::string>{"b/*", "a/*"};
  ActionsSettings live;
  live.PatternsAllowed = std::vector<std::string>{"a/*", "b/*"};
  auto rows = compareActions(declared, live);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Category, "no change");
  EXPECT_EQ(rows[0].Value, "a/*, b/*");
  EXPECT_EQ(rows[0].Before, "a/*, b/*");
  EXPECT_EQ(rows[0].AfterItems, (std::vector<std::string>{"a/*", "b/*"}));

  // A declared empty list is still a declaration: it shows as "[]" and differs from live lists
  // that were not read, whose text is empty.
  declared.PatternsAllowed = std::vector<std::string>{};
  rows = compareActions(declared, ActionsSettings{});
  EXPECT_EQ(rows[0].Category, "would set") << "no live lists read";
  EXPECT_EQ(rows[0].Value, "[]");
  EXPECT_EQ(rows[0].Before, "");
}

// The approval row stays ahead of `enabled`, which shows that it was replaced where it stood and
// not moved to the end as a scope skip is. Its value text is blank and the reason is kept.
TEST(ActionsStageTest, PrivateRepositorySkipsTheApprovalInPlace) {
  ActionsSettings declared;
  declared.ForkPRContributorApproval = model::ForkPRContributorApprovalSettings{"first_time_contributors", {}};
  declared.Enabled = true;
  auto skipped = std::make_shared<gh::ErrSetupSkipped>();
  skipped->reason = "not available";
  skipped->operation = gh::Op(gh::OperationKind::kFetchForkPRContributorApproval);
  auto rows = suppressActionsReadWarnings(compareActions(declared, ActionsSettings{}), {Error(skipped)}, declared, {});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (stage::RepoSettingResult{"actions",
                                               "fork_pr_contributor_approval.approval_policy",
                                               stage::RepoSettingCategory::WouldSkip,
                                               "",
                                               "",
                                               "not available",
                                               {},
                                               {},
                                               {}}));
  EXPECT_EQ(rows[1].Field, "enabled");
}

}  // namespace
}  // namespace vestak::settings
