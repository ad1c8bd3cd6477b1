/*
 * Exercises the row helpers, the setup driver and the Actions field table together, since they
 * share the same rows. Most cases build rows through a resultComparer with hand-picked declared
 * and live values, then pass them to the function under test. The driver cases replace the GitHub
 * read and write with lambdas that return fixed rows or errors, and count or flag their calls.
 * This shows both what comes back and whether a read or write took place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/errors.hpp"
#include "internal/model/settings.hpp"
#include "internal/settings/actions_fields.hpp"
#include "internal/settings/setting_rows.hpp"
#include "internal/settings/setup_driver.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::settings {
namespace {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

TEST(ResultComparer, ValueKindsAndEquality) {
  resultComparer c("code_scanning");
  c.str("state", std::string("configured"), std::string("configured"));
  c.str("query_suite", std::string("default"), std::nullopt);
  // Nothing is declared here, so the live "remote" makes no row. Six calls therefore give five
  // rows, and "flag" lands at index 2.
  c.str("threat_model", std::nullopt, std::string("remote"));
  c.boolean("flag", true, false);
  c.enabled("switch", false, false);
  c.count("days", int64_t{30}, std::nullopt);
  const auto& rows = c.rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].Section, "code_scanning");
  EXPECT_EQ(rows[0].Category, "no change");
  EXPECT_EQ(rows[1].Category, "would set");
  // The empty before text marks a value that is absent live.
  EXPECT_EQ(rows[1].Before, "");
  EXPECT_EQ(rows[2].Value, "true");
  EXPECT_EQ(rows[2].Before, "false");
  EXPECT_EQ(rows[3].Value, "disabled");
  EXPECT_EQ(rows[3].Category, "no change");
  EXPECT_EQ(rows[4].Value, "30");
  EXPECT_EQ(rows[4].Category, "would set");
}

TEST(ResultComparer, Lists) {
  resultComparer c("");
  // The first two calls separate an empty live list from an absent one: the former equals the
  // declared empty list and shows "(none)", the latter is a change and shows "".
  c.set("a", Strings{}, Strings{});
  c.set("b", Strings{}, std::nullopt);
  c.set("c", Strings{"y", "x"}, Strings{"x", "y"});
  c.set("d", Strings{"x"}, Strings{"z", "w"});
  // Makes no row, so the two later language calls land at indexes 4 and 5.
  c.languages(Strings{}, Strings{"go"});
  c.languages(Strings{"go", "actions"}, Strings{"actions", "go"});
  c.languages(Strings{"go"}, Strings{});
  const auto& r = c.rows();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].Category, "no change");
  EXPECT_EQ(r[0].Value, "(none)");
  EXPECT_EQ(r[0].Before, "(none)");
  EXPECT_EQ(r[1].Category, "would set");
  EXPECT_EQ(r[1].Before, "");
  EXPECT_EQ(r[2].Category, "no change");
  // Live holds x, y, but a match repeats the declared order.
  EXPECT_EQ(r[2].Before, "y, x");
  EXPECT_EQ(r[3].Before, "z, w");
  EXPECT_EQ(r[4].Field, "languages");
  // Declared as go, actions; the languages row sorts its text, unlike the plain list row above.
  EXPECT_EQ(r[4].Value, "actions, go");
  EXPECT_EQ(r[4].Before, "actions, go");
  EXPECT_EQ(r[4].Category, "no change");
  EXPECT_EQ(r[5].Before, "(none)");
  EXPECT_EQ(r[5].Category, "would set");
}

TEST(EqualStringSets, CountsMultiplicity) {
  // Both lists have three items and the same distinct texts, so only the count of each text tells
  // them apart.
  EXPECT_FALSE(equalStringSets({"a", "a", "b"}, {"a", "b", "b"}));
  EXPECT_TRUE(equalStringSets({"b", "a"}, {"a", "b"}));
  EXPECT_TRUE(equalStringSets({}, {}));
}

TEST(ReplaceWithScopeSkip, MovesTheRowToTheEnd) {
  resultComparer c("");
  c.boolean("a", true, true);
  c.boolean("b", true, false);
  c.boolean("c", true, true);
  // The function takes its rows by value, so c.rows() is copied and the comparer can serve as the
  // untouched reference in the next check and as fresh input afterwards.
  auto rows = replaceWithScopeSkip(c.rows(), "", "missing");
  EXPECT_EQ(rows, c.rows());
  rows = replaceWithScopeSkip(c.rows(), "sec", "b");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Field, "c");
  EXPECT_EQ(rows[2].Field, "b");
  // The comparer's section was empty, so "sec" can only have come from the argument.
  EXPECT_EQ(rows[2].Section, "sec");
  EXPECT_EQ(rows[2].Category, "would skip (insufficient scope)");
  EXPECT_EQ(rows[2].Annotation, "token missing required scope");
  EXPECT_EQ(rows[2].Value, "");
}

TEST(SkippedToResults, OneRowPerSkippedStep) {
  EXPECT_TRUE(skippedToResults(nullptr).empty());
  gh::ApplyResult result;
  // The error text "x" doesn't reach the row; the annotation is the fixed scope text.
  result.skipped.push_back({gh::Op(gh::OperationKind::kSetTopics), Error::New("x")});
  auto rows = skippedToResults(&result);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Operation, gh::Op(gh::OperationKind::kSetTopics));
  EXPECT_EQ(rows[0].Category, "would skip (insufficient scope)");
  EXPECT_EQ(rows[0].Section, "");
}

TEST(ChangedSettings, KeepsOnlyTheChangedKeys) {
  model::CodeScanningSettings declared;
  declared.State = "configured";
  declared.Languages = Strings{"go"};
  resultComparer c("code_scanning");
  c.str("state", declared.State, std::string("not-configured"));
  // Equal on both sides, so this row says "no change" and the languages must be absent from the
  // cut-down record, even though they are declared.
  c.languages(declared.Languages, Strings{"go"});
  model::CodeScanningSettings changed = changedSettings(declared, c.rows(), model::CodeScanningSettingFields);
  EXPECT_EQ(changed.State, std::optional<std::string>("configured"));
  EXPECT_FALSE(changed.Languages.has_value());
}

// Builds the typed error that the driver recognises as an unavailable setup. The driver copies
// only the reason into rows; the status code makes no difference to it.
Error skippedError(std::string reason) {
  return Error::Make<gh::ErrSetupSkipped>([&] {
    gh::ErrSetupSkipped e;
    e.status_code = 409;
    e.reason = std::move(reason);
    return e;
  }());
}

// Rows as a stage makes them before reading: two declared keys compared with nothing, so both say
// "would set".
std::vector<stage::RepoSettingResult> offlineRows() {
  resultComparer c("code_scanning");
  c.str("state", std::string("configured"), std::nullopt);
  c.str("query_suite", std::string("default"), std::nullopt);
  return c.take();
}

TEST(ProcessSetup, NoDeclaredKeysReadNothing) {
  bool read = false;
  auto out = processSetup(
      {}, stage::ApplyMode::ModeApply,
      [&]() -> Result<std::vector<stage::RepoSettingResult>> {
        read = true;
        return std::vector<stage::RepoSettingResult>{};
      },
      nullptr);
  EXPECT_FALSE(read);
  EXPECT_TRUE(out.value.empty());
}

TEST(ProcessSetup, RefusedReadsBecomeSkipRows) {
  auto unavailable = processSetup(
      offlineRows(), stage::ApplyMode::ModeApply,
      [] { return Result<std::vector<stage::RepoSettingResult>>(skippedError("not available")); }, nullptr);
  EXPECT_FALSE(unavailable.err);
  ASSERT_EQ(unavailable.value.size(), 2u);
  EXPECT_EQ(unavailable.value[0].Category, "would skip");
  EXPECT_EQ(unavailable.value[0].Annotation, "not available");
  EXPECT_EQ(unavailable.value[0].Value, "");

  auto scope = processSetup(
      offlineRows(), stage::ApplyMode::ModePreview,
      [] {
        return Result<std::vector<stage::RepoSettingResult>>(
            Error::Wrap("reading: ", Error::Make<gh::ErrInsufficientScope>()));
      },
      nullptr);
  EXPECT_FALSE(scope.err);
  EXPECT_EQ(scope.value[1].Category, "would skip (insufficient scope)");

  auto other = processSetup(
      offlineRows(), stage::ApplyMode::ModePreview,
      [] { return Result<std::vector<stage::RepoSettingResult>>(Error::New("boom")); }, nullptr);
  // An error that is no known refusal comes back unchanged and leaves no rows, not even the
  // offline ones.
  EXPECT_EQ(other.err.Message(), "boom");
  EXPECT_TRUE(other.value.empty());
}

TEST(ProcessSetup, WritesOnlyInApplyModesAndWhenSomethingChanged) {
  resultComparer c("code_scanning");
  c.str("state", std::string("configured"), std::string("not-configured"));
  // One changed and one equal key, so the rows returned by the read can be told apart from the
  // offline rows, where both keys are changes.
  c.str("query_suite", std::string("default"), std::string("default"));
  std::vector<stage::RepoSettingResult> compared = c.take();
  int writes = 0;
  auto read = [&] { return Result<std::vector<stage::RepoSettingResult>>(compared); };
  auto apply = [&](const std::vector<stage::RepoSettingResult>&) {
    ++writes;
    return Error();
  };
  EXPECT_EQ(processSetup(offlineRows(), stage::ApplyMode::ModePreview, read, apply).value, compared);
  EXPECT_EQ(writes, 0);
  // Recut mode counts as a writing mode. After a successful write the rows come back as compared,
  // still saying "would set".
  EXPECT_EQ(processSetup(offlineRows(), stage::ApplyMode::ModeRecut, read, apply).value, compared);
  EXPECT_EQ(writes, 1);
}

TEST(ApplySetup, BusySetupAndFailedWrite) {
  resultComparer c("code_quality");
  c.str("state", std::string("configured"), std::string("not-configured"));
  c.str("other", std::string("x"), std::string("x"));
  std::vector<stage::RepoSettingResult> rows = c.take();

  auto busy = applySetup(rows, [] { return skippedError("setup in progress"); });
  EXPECT_FALSE(busy.err);
  ASSERT_EQ(busy.value.size(), 2u);
  EXPECT_EQ(busy.value[0].Category, "would skip");
  EXPECT_EQ(busy.value[0].Annotation, "setup in progress");
  // Only the pending change becomes a skip; the key that already matched keeps its row.
  EXPECT_EQ(busy.value[1].Category, "no change");

  auto failed = applySetup(rows, [] { return Error::New("HTTP 500"); });
  EXPECT_EQ(failed.err.Message(), "HTTP 500");
  ASSERT_EQ(failed.value.size(), 1u);
  // The "state" row is dropped because its write failed, while "other" still holds true.
  EXPECT_EQ(failed.value[0].Field, "other");
}

TEST(ActionsFields, TableOrderGroupsAndLookups) {
  std::vector<std::string> keys;
  for (const actionsField& f : actionsFields()) keys.push_back(f.key);
  EXPECT_THAT(keys, ElementsAre("fork_pr_contributor_approval.approval_policy", "artifact_and_log_retention.days",
                                "enabled", "allowed_actions", "sha_pinning_required", "github_owned_allowed",
                                "verified_allowed", "patterns_allowed"));
  EXPECT_EQ(actionsFieldGroupFor("enabled"), actionsFieldGroup::actionsGroupCore);
  EXPECT_EQ(actionsFieldGroupFor("artifact_and_log_retention.days"), actionsFieldGroup::actionsGroupRetention);
  // Lookups need the full dotted key; its last part alone finds no group.
  EXPECT_FALSE(actionsFieldGroupFor("days").has_value());
  EXPECT_EQ(writeOperation(actionsFieldGroup::actionsGroupForkApproval),
            gh::OperationKind::kSetForkPRContributorApproval);
  EXPECT_THAT(actionsFieldNames({actionsFieldGroup::actionsGroupSelected}),
              ElementsAre("github_owned_allowed", "verified_allowed", "patterns_allowed"));
}

TEST(ActionsFields, DeclaredLiveAndCompare) {
  model::ActionsSettings declared;
  EXPECT_FALSE(actionsConfigured(declared));
  declared.ArtifactAndLogRetention = model::ArtifactAndLogRetentionSettings{};
  // A nested record that is present but has no value set doesn't make the section configured.
  EXPECT_FALSE(actionsConfigured(declared));
  declared.PatternsAllowed = Strings{"b/*", "a/*"};
  EXPECT_TRUE(actionsGroupSet(declared, actionsFieldGroup::actionsGroupSelected));
  EXPECT_FALSE(actionsGroupSet(declared, actionsFieldGroup::actionsGroupCore));

  model::ActionsSettings live;
  EXPECT_EQ(actionsLiveValue("patterns_allowed", live), "");
  live.PatternsAllowed = Strings{};
  // Here an empty list reads "[]", not the "(none)" of listText, and differs from the "" of an
  // absent one.
  EXPECT_EQ(actionsLiveValue("patterns_allowed", live), "[]");
  EXPECT_EQ(actionsLiveValue("nonsense", live), "");
  live.PatternsAllowed = Strings{"a/*", "b/*"};
  // Relies on "patterns_allowed" being the last entry of the table, as the previous test fixes it.
  const actionsField& patterns = actionsFields().back();
  auto [value, equal] = patterns.compare(declared, live);
  EXPECT_EQ(value, "a/*, b/*");
  EXPECT_TRUE(equal);
}

}  // namespace
}  // namespace vestak::settings
