/*
 * Checks the plain text of a run, from single labels and lines up to the whole padded output.
 * Small builders make rows with only the fields a case needs. Most cases then go through
 * FormatOutput, while those about order or wording call repoLines, swatchLines, variableLines or
 * resultLabel directly, which leaves padding and escaping out of the comparison. The last case
 * pins the mapping from a field to its write operation, on which dropping refused writes depends.
 */
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/alter/plain_text.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::alter {
namespace {

using ::testing::ElementsAre;

// Splits at line breaks. The final break adds no empty entry, so the size equals the number of
// output rows, and empty text gives an empty list.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Leaves Operation at its default; a case that needs a refused operation sets it afterwards.
stage::RepoSettingResult repoRow(std::string section, std::string field, stage::RepoSettingCategory category,
                                 std::string value = "", std::string annotation = "") {
  stage::RepoSettingResult r;
  r.Section = std::move(section);
  r.Field = std::move(field);
  r.Category = category;
  r.Value = std::move(value);
  r.Annotation = std::move(annotation);
  return r;
}

// Takes the reason as plain text. An empty one adds no parentheses after the path.
stage::SwatchResult file(std::string path, stage::SwatchCategory category, std::string reason = "") {
  return stage::SwatchResult{std::move(path), category, stage::SwatchReason::Text(std::move(reason))};
}

// Covers two ways to empty text: the early return for four empty lists, and rows that pass it but
// match no branch of the line builders.
TEST(FormatOutput, EmptyListsAndLineLessRowsGiveNoText) {
  EXPECT_EQ(FormatOutput({}, {}, {}, {}, stage::ApplyMode::ModePreview), "");
  // 99 lies outside the categories that the line builders handle, so the row is sorted but prints
  // nothing.
  std::vector<stage::RepoSettingResult> repo = {repoRow("", "x", static_cast<stage::RepoSettingCategory>(99))};
  std::vector<settings::LabelResult> labels = {
      settings::LabelResult{"bug", static_cast<stage::LabelCategory>(99), "", "", "", {}}};
  EXPECT_EQ(FormatOutput(repo, labels, {}, {}, stage::ApplyMode::ModeApply), "");
}

TEST(FormatOutput, ShortLabelsStartTheTextAtColumn38) {
  std::string text =
      FormatOutput({}, {}, {}, {file("README.md", stage::SwatchCategory::WouldCopy)}, stage::ApplyMode::ModePreview);
  // "would copy:" is 11 characters long, so 26 spaces fill the label column to its least width of
  // 37.
  EXPECT_EQ(text, "would copy:" + std::string(37 - 11, ' ') + "README.md\n");
  // The offset counts from zero, so 37 is the 38th column of the test's name.
  EXPECT_EQ(text.find("README.md"), 37u);
}

// Shows that one long label moves the text of every row, also in another group. The fixed part of
// the label takes 34 bytes, so the annotation is 6 letters long; the width becomes 40 plus 1, and
// the text starts at offset 41.
TEST(FormatOutput, ALongestLabelOf40BytesMovesEveryTextToColumn42) {
  // "would skip (insufficient scope" + ": " + annotation + "):" = 40 bytes.
  std::string annotation(40 - std::string("would skip (insufficient scope: ):").size(), 'a');
  std::vector<stage::RepoSettingResult> repo = {
      repoRow("", "topics", stage::RepoSettingCategory::WouldSkipScope, "", annotation)};
  std::string text =
      FormatOutput(repo, {}, {}, {file("LICENSE", stage::SwatchCategory::NoChange)}, stage::ApplyMode::ModePreview);
  std::vector<std::string> got = lines(text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].find("topics"), 41u) << got[0];
  // The short label "no change:" is padded to the same width, here with 31 spaces.
  EXPECT_EQ(got[1].find("LICENSE"), 41u) << got[1];
}

TEST(FormatOutput, PaddingCountsCharactersNotBytes) {
  // A label with a two-byte character is padded by code points: one byte wider.
  std::vector<settings::LabelResult> labels = {
      settings::LabelResult{"b\xc3\xa9", stage::LabelCategory::NoChange, "red", "", "", {}}};
  std::string text = FormatOutput({}, labels, {}, {}, stage::ApplyMode::ModePreview);
  // The label column holds "no change:", 10 characters, so 27 spaces bring it to 37. The two-byte
  // character stands in the text column and passes through unchanged.
  EXPECT_EQ(text, "no change:" + std::string(27, ' ') + "label.b\xc3\xa9 (already red)\n");
}

// Pairs writing modes with preview. ModeRecut counts as a writing mode too, hence "overwritten:",
// while "no change:" and "skipped:" stay the same when applying.
TEST(FormatOutput, ApplyModesUsePastTenseWords) {
  struct Case {
    stage::SwatchCategory category;
    stage::ApplyMode mode;
    std::string label;
  };
  const Case cases[] = {
      {stage::SwatchCategory::WouldCopy, stage::ApplyMode::ModeApply, "copied:"},
      {stage::SwatchCategory::WouldCopy, stage::ApplyMode::ModePreview, "would copy:"},
      {stage::SwatchCategory::WouldOverwrite, stage::ApplyMode::ModeRecut, "overwritten:"},
      {stage::SwatchCategory::WouldUpdate, stage::ApplyMode::ModeApply, "updated:"},
      {stage::SwatchCategory::WouldRemove, stage::ApplyMode::ModeApply, "removed:"},
      {stage::SwatchCategory::NoChange, stage::ApplyMode::ModeApply, "no change:"},
      {stage::SwatchCategory::NoChange, stage::ApplyMode::ModePreview, "no change:"},
      {stage::SwatchCategory::Skipped, stage::ApplyMode::ModeApply, "skipped:"},
  };
  for (const Case& c : cases) {
    std::string text = FormatOutput({}, {}, {}, {file("a", c.category)}, c.mode);
    // Cutting at the first colon isolates the label, because none of these labels has a colon
    // before its end and the rows have no annotation.
    EXPECT_EQ(text.substr(0, text.find(':') + 1), c.label) << c.category;
  }
}

// One row for each printed repository category, given out of order. The write comes first, then
// the unchanged field, then both skips, ordered by field: "enabled" before "state".
TEST(FormatOutput, RepositoryLineForms) {
  std::vector<stage::RepoSettingResult> repo = {
      repoRow("", "has_wiki", stage::RepoSettingCategory::WouldSet, "true"),
      repoRow("actions", "enabled", stage::RepoSettingCategory::WouldSkip, "", "enforced by owner"),
      repoRow("code_scanning", "state", stage::RepoSettingCategory::WouldSkipScope, "", "token missing required scope"),
      repoRow("", "has_issues", stage::RepoSettingCategory::NoChange, "true"),
  };
  std::vector<std::string> got = lines(FormatOutput(repo, {}, {}, {}, stage::ApplyMode::ModeApply));
  // The longest label sets the width: one more than its length.
  size_t width = std::string("would skip (insufficient scope: token missing required scope):").size() + 1;
  // Replaces the padding with a bar so that the expected strings stay readable. It cuts at the
  // computed width, so a wrong column would shift characters across the bar and fail the
  // comparison.
  auto squeeze = [width](const std::string& l) {
    std::string label = l.substr(0, width);
    label.erase(label.find_last_not_of(' ') + 1);
    return label + "|" + l.substr(width);
  };
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(squeeze(got[0]), "set:|repository.has_wiki = true");
  EXPECT_EQ(squeeze(got[1]), "no change:|repository.has_issues (already true)");
  // A plain skip is written with its section prefix, and an empty section reads as "repository" in
  // the two lines above.
  EXPECT_EQ(squeeze(got[2]), "would skip (enforced by owner):|actions.enabled");
  // A scope skip of a code scanning field shows the bare field, since only certain sections are
  // qualified.
  EXPECT_EQ(squeeze(got[3]), "would skip (insufficient scope: token missing required scope):|state");
}

TEST(FormatOutput, ScopeSkipTextsBySection) {
  // Has no field, so both its text and its sort key come from the operation.
  stage::RepoSettingResult byOp = repoRow("", "", stage::RepoSettingCategory::WouldSkipScope, "", "x");
  byOp.Operation = gh::Op(gh::OperationKind::kSetTopics);
  std::vector<stage::RepoSettingResult> repo = {
      repoRow("actions", "allowed_actions", stage::RepoSettingCategory::WouldSkipScope),
      repoRow("actions", "other", stage::RepoSettingCategory::WouldSkipScope),
      repoRow("ruleset", "enforcement", stage::RepoSettingCategory::WouldSkipScope),
      repoRow("pages", "cname", stage::RepoSettingCategory::WouldSkipScope), byOp};
  // Calls repoLines directly, so the texts are compared without padding. "other" is not an Actions
  // policy field and therefore appears without its section, unlike "allowed_actions".
  std::vector<outputLine> got = repoLines(repo, stage::ApplyMode::ModePreview);
  std::vector<std::string> texts;
  for (const outputLine& l : got) texts.push_back(l.text);
  // Ruleset rows sort first (empty key), then by field, the operation's words last.
  EXPECT_THAT(texts, ElementsAre("ruleset.enforcement", "actions.allowed_actions", "pages.cname", "other", "set topics"));
}

// Each refusal is paired with the write it voids: topics through the operation kind, the label
// through its name.
TEST(FormatOutput, ScopeRefusalVoidsTheWriteOnlyInApplyModes) {
  stage::RepoSettingResult skip =
      repoRow("", "", stage::RepoSettingCategory::WouldSkipScope, "", "token missing required scope");
  skip.Operation = gh::Op(gh::OperationKind::kSetTopics);
  std::vector<stage::RepoSettingResult> repo = {repoRow("", "topics", stage::RepoSettingCategory::WouldSet, "a, b"),
                                                skip};
  settings::LabelResult create{"bug", stage::LabelCategory::WouldCreate, "d73a4a", "", "", {}};
  // The Name is empty, so only the operation links this refusal to the row for "bug".
  settings::LabelResult refused{"", stage::LabelCategory::WouldSkipScope, "",
                                "", "token missing required scope",       gh::CreateLabelOp("bug")};
  std::vector<settings::LabelResult> labels = {create, refused};

  std::string applied = FormatOutput(repo, labels, {}, {}, stage::ApplyMode::ModeApply);
  EXPECT_EQ(applied.find("repository.topics"), std::string::npos) << applied;
  EXPECT_EQ(applied.find("label.bug"), std::string::npos) << applied;
  // The refusals must survive the filter, or the output would not show that these writes did not
  // happen.
  EXPECT_NE(applied.find("set topics"), std::string::npos);
  EXPECT_NE(applied.find("create label \"bug\""), std::string::npos);

  std::vector<std::string> preview = lines(FormatOutput(repo, labels, {}, {}, stage::ApplyMode::ModePreview));
  // Preview drops nothing: the topics write and its refusal, then the label write and its refusal,
  // because groups are printed one after the other.
  ASSERT_EQ(preview.size(), 4u);
  EXPECT_NE(preview[0].find("repository.topics = a, b"), std::string::npos);
  EXPECT_NE(preview[2].find("label.bug = d73a4a"), std::string::npos);
  EXPECT_NE(preview[3].find("create label \"bug\""), std::string::npos);
}

TEST(FormatOutput, FileRowsSortByRankThenPath) {
  // Holds at least one row for each rank, with paths that mostly run against the rank order, so
  // sorting by path alone would fail.
  std::vector<stage::SwatchResult> files = {
      file("z", stage::SwatchCategory::Skipped, "other"),
      file("b", stage::SwatchCategory::NoChange),
      file("y", stage::SwatchCategory::Skipped, "first-fit, exists"),
      file("c", stage::SwatchCategory::WouldOverwrite),
      file("d", stage::SwatchCategory::WouldCopy),
      file("e", stage::SwatchCategory::WouldRemove),
      file("f", stage::SwatchCategory::WouldUpdate),
      file("g", stage::SwatchCategory::Conflict, "x"),
      file("a", static_cast<stage::SwatchCategory>(99)),
      file("a", stage::SwatchCategory::WouldCopy),
  };
  std::vector<std::string> texts;
  for (const outputLine& l : swatchLines(files, stage::ApplyMode::ModePreview)) texts.push_back(l.text);
  // The two copies show the path deciding within a rank, "a" before "d". The first-fit skip
  // precedes the other skip, and the row with the unknown category still gets a line, at the end.
  EXPECT_THAT(texts, ElementsAre("g (x)", "f", "e", "a", "d", "c", "b", "y (first-fit, exists)", "z (other)", "a"));
}

// Both rows have the same rank and name and differ only in value, so their order shows that the
// sort is stable.
TEST(FormatOutput, EqualRowsKeepTheirInputOrder) {
  std::vector<settings::VariableResult> vars = {
      settings::VariableResult{"A", stage::LabelCategory::WouldCreate, "\"1\"", "", "", "", {}},
      settings::VariableResult{"A", stage::LabelCategory::WouldCreate, "\"2\"", "", "", "", {}},
  };
  std::vector<outputLine> got = variableLines(vars, stage::ApplyMode::ModePreview);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "variable.A = \"1\"");
  EXPECT_EQ(got[1].text, "variable.A = \"2\"");
}

TEST(FormatOutput, ControlCharactersAreEscapedOnOneLine) {
  // The path holds a line break and an escape character; printed raw, the first would split the
  // row in two and the second could change the terminal's colours.
  std::string text =
      FormatOutput({}, {}, {}, {file("a\nb\x1b[31m", stage::SwatchCategory::WouldCopy)}, stage::ApplyMode::ModePreview);
  EXPECT_EQ(lines(text).size(), 1u);
  EXPECT_NE(text.find("a\\x0ab\\x1b[31m"), std::string::npos) << text;
}

// Covers the annotation placed inside existing parentheses, in new ones, hidden by the flag, and
// empty. An empty annotation adds no parentheses even when it is to be shown.
TEST(ResultLabel, AnnotationForms) {
  EXPECT_EQ(resultLabel(stage::RepoSettingCategory::WouldSkipScope, "why", true, stage::ApplyMode::ModePreview),
            "would skip (insufficient scope: why):");
  EXPECT_EQ(resultLabel(stage::RepoSettingCategory::WouldSkip, "why", true, stage::ApplyMode::ModeApply),
            "would skip (why):");
  EXPECT_EQ(resultLabel(stage::RepoSettingCategory::WouldSkip, "why", false, stage::ApplyMode::ModeApply),
            "would skip:");
  EXPECT_EQ(resultLabel(stage::RepoSettingCategory::WouldSet, "", true, stage::ApplyMode::ModeApply), "set:");
}

// Pins which operation writes each field, because a refusal voids a write only if both give the
// same kind. Section and full field name both count: "artifact_and_log_retention.days" has its own
// operation, while a bare "days" falls to the general repository patch, as do "cname" and
// "has_wiki".
TEST(RepoActionKind, WriteKindsOfSetRows) {
  struct Case {
    std::string section, field;
    gh::OperationKind kind;
  };
  const Case cases[] = {
      {"actions", "enabled", gh::OperationKind::kSetActionsPermissions},
      {"actions", "patterns_allowed", gh::OperationKind::kSetSelectedActionsPermissions},
      {"actions", "artifact_and_log_retention.days", gh::OperationKind::kSetArtifactAndLogRetention},
      {"actions", "fork_pr_contributor_approval.approval_policy", gh::OperationKind::kSetForkPRContributorApproval},
      {"actions", "days", gh::OperationKind::kPatchRepoSettings},
      {"ruleset", "enforcement", gh::OperationKind::kSetRuleset},
      {"code_quality", "state", gh::OperationKind::kSetCodeQualitySetup},
      {"code_scanning", "state", gh::OperationKind::kSetCodeScanningSetup},
      {"", "topics", gh::OperationKind::kSetTopics},
      {"", "can_approve_pull_request_reviews", gh::OperationKind::kSetWorkflowPermissions},
      {"", "vulnerability_alerts_enabled", gh::OperationKind::kSetVulnerabilityAlerts},
      {"", "automated_security_fixes_enabled", gh::OperationKind::kSetAutomatedSecurityFixes},
      {"", "private_vulnerability_reporting_enabled", gh::OperationKind::kSetPrivateVulnerabilityReporting},
      {"pages", "cname", gh::OperationKind::kPatchRepoSettings},
      {"", "has_wiki", gh::OperationKind::kPatchRepoSettings},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(repoActionKind(repoRow(c.section, c.field, stage::RepoSettingCategory::WouldSet)),
              static_cast<int>(c.kind))
        << c.section << "." << c.field;
  }
  // A field that is already right has no write to void, so it gives no key and is never filtered
  // out.
  EXPECT_FALSE(repoActionKind(repoRow("", "topics", stage::RepoSettingCategory::NoChange)).has_value());
}

}  // namespace
}  // namespace vestak::alter
