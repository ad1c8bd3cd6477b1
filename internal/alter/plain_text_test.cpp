#include "internal/alter/plain_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace vestak::alter {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

RepoSettingResult repoRow(std::string section, std::string field, std::string_view category, std::string value = "",
                          std::string annotation = "") {
  RepoSettingResult r;
  r.Section = std::move(section);
  r.Field = std::move(field);
  r.Category = std::string(category);
  r.Value = std::move(value);
  r.Annotation = std::move(annotation);
  return r;
}

SwatchResult file(std::string path, std::string_view category, std::string reason = "") {
  return SwatchResult{std::move(path), std::string(category), std::move(reason)};
}

TEST(FormatOutput, EmptyListsAndLineLessRowsGiveNoText) {
  EXPECT_EQ(FormatOutput({}, {}, {}, {}, ApplyMode::ModePreview), "");
  std::vector<RepoSettingResult> repo = {repoRow("", "x", "something else")};
  std::vector<settings::LabelResult> labels = {settings::LabelResult{"bug", "odd", "", "", "", {}}};
  EXPECT_EQ(FormatOutput(repo, labels, {}, {}, ApplyMode::ModeApply), "");
}

TEST(FormatOutput, ShortLabelsStartTheTextAtColumn38) {
  std::string text = FormatOutput({}, {}, {}, {file("README.md", kWouldCopy)}, ApplyMode::ModePreview);
  EXPECT_EQ(text, "would copy:" + std::string(37 - 11, ' ') + "README.md\n");
  EXPECT_EQ(text.find("README.md"), 37u);
}

TEST(FormatOutput, ALongestLabelOf40BytesMovesEveryTextToColumn42) {
  // "would skip (insufficient scope" + ": " + annotation + "):" = 40 bytes.
  std::string annotation(40 - std::string("would skip (insufficient scope: ):").size(), 'a');
  std::vector<RepoSettingResult> repo = {repoRow("", "topics", kWouldSkipScope, "", annotation)};
  std::string text = FormatOutput(repo, {}, {}, {file("LICENSE", kNoChange)}, ApplyMode::ModePreview);
  std::vector<std::string> got = lines(text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].find("topics"), 41u) << got[0];
  EXPECT_EQ(got[1].find("LICENSE"), 41u) << got[1];
}

TEST(FormatOutput, PaddingCountsCharactersNotBytes) {
  // A label with a two-byte character is padded by code points: one byte wider.
  std::vector<settings::LabelResult> labels = {
      settings::LabelResult{"b\xc3\xa9", std::string(kNoChange), "red", "", "", {}}};
  std::string text = FormatOutput({}, labels, {}, {}, ApplyMode::ModePreview);
  EXPECT_EQ(text, "no change:" + std::string(27, ' ') + "label.b\xc3\xa9 (already red)\n");
}

TEST(FormatOutput, ApplyModesUsePastTenseWords) {
  struct Case {
    std::string_view category;
    ApplyMode mode;
    std::string label;
  };
  const Case cases[] = {
      {kWouldCopy, ApplyMode::ModeApply, "copied:"},       {kWouldCopy, ApplyMode::ModePreview, "would copy:"},
      {kWouldOverwrite, ApplyMode::ModeRecut, "overwritten:"}, {kWouldUpdate, ApplyMode::ModeApply, "updated:"},
      {kWouldRemove, ApplyMode::ModeApply, "removed:"},    {kNoChange, ApplyMode::ModeApply, "no change:"},
      {kNoChange, ApplyMode::ModePreview, "no change:"},   {kSkipped, ApplyMode::ModeApply, "skipped:"},
  };
  for (const Case& c : cases) {
    std::string text = FormatOutput({}, {}, {}, {file("a", c.category)}, c.mode);
    EXPECT_EQ(text.substr(0, text.find(':') + 1), c.label) << c.category;
  }
}

TEST(FormatOutput, RepositoryLineForms) {
  std::vector<RepoSettingResult> repo = {
      repoRow("", "has_wiki", kWouldSet, "true"),
      repoRow("actions", "enabled", kWouldSkip, "", "enforced by owner"),
      repoRow("code_scanning", "state", kWouldSkipScope, "", "token missing required scope"),
      repoRow("", "has_issues", kNoChange, "true"),
  };
  std::vector<std::string> got = lines(FormatOutput(repo, {}, {}, {}, ApplyMode::ModeApply));
  // The longest label sets the width: one more than its length.
  size_t width = std::string("would skip (insufficient scope: token missing required scope):").size() + 1;
  auto squeeze = [width](const std::string& l) {
    std::string label = l.substr(0, width);
    label.erase(label.find_last_not_of(' ') + 1);
    return label + "|" + l.substr(width);
  };
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(squeeze(got[0]), "set:|repository.has_wiki = true");
  EXPECT_EQ(squeeze(got[1]), "no change:|repository.has_issues (already true)");
  EXPECT_EQ(squeeze(got[2]), "would skip (enforced by owner):|actions.enabled");
  EXPECT_EQ(squeeze(got[3]), "would skip (insufficient scope: token missing required scope):|state");
}

TEST(FormatOutput, ScopeSkipTextsBySection) {
  RepoSettingResult byOp = repoRow("", "", kWouldSkipScope, "", "x");
  byOp.Operation = gh::Op(gh::OperationKind::kSetTopics);
  std::vector<RepoSettingResult> repo = {
      repoRow("actions", "allowed_actions", kWouldSkipScope), repoRow("actions", "other", kWouldSkipScope),
      repoRow("ruleset", "enforcement", kWouldSkipScope), repoRow("pages", "cname", kWouldSkipScope), byOp};
  std::vector<outputLine> got = repoLines(repo, ApplyMode::ModePreview);
  std::vector<std::string> texts;
  for (const outputLine& l : got) texts.push_back(l.text);
  // Ruleset rows sort first (empty key), then by field, the operation's words last.
  EXPECT_THAT(texts, ElementsAre("ruleset.enforcement", "actions.allowed_actions", "pages.cname", "other", "set topics"));
}

TEST(FormatOutput, ScopeRefusalVoidsTheWriteOnlyInApplyModes) {
  RepoSettingResult skip = repoRow("", "", kWouldSkipScope, "", "token missing required scope");
  skip.Operation = gh::Op(gh::OperationKind::kSetTopics);
  std::vector<RepoSettingResult> repo = {repoRow("", "topics", kWouldSet, "a, b"), skip};
  settings::LabelResult create{"bug", std::string(settings::kWouldCreate), "d73a4a", "", "", {}};
  settings::LabelResult refused{"", std::string(kWouldSkipScope),   "",
                                "", "token missing required scope", gh::CreateLabelOp("bug")};
  std::vector<settings::LabelResult> labels = {create, refused};

  std::string applied = FormatOutput(repo, labels, {}, {}, ApplyMode::ModeApply);
  EXPECT_EQ(applied.find("repository.topics"), std::string::npos) << applied;
  EXPECT_EQ(applied.find("label.bug"), std::string::npos) << applied;
  EXPECT_NE(applied.find("set topics"), std::string::npos);
  EXPECT_NE(applied.find("create label \"bug\""), std::string::npos);

  std::vector<std::string> preview = lines(FormatOutput(repo, labels, {}, {}, ApplyMode::ModePreview));
  ASSERT_EQ(preview.size(), 4u);
  EXPECT_NE(preview[0].find("repository.topics = a, b"), std::string::npos);
  EXPECT_NE(preview[2].find("label.bug = d73a4a"), std::string::npos);
  EXPECT_NE(preview[3].find("create label \"bug\""), std::string::npos);
}

TEST(FormatOutput, FileRowsSortByRankThenPath) {
  std::vector<SwatchResult> files = {
      file("z", kSkipped, "other"),   file("b", kNoChange),       file("y", kSkipped, "first-fit, exists"),
      file("c", kWouldOverwrite),     file("d", kWouldCopy),      file("e", kWouldRemove),
      file("f", kWouldUpdate),        file("g", kConflict, "x"),  file("a", "strange"),
      file("a", kWouldCopy),
  };
  std::vector<std::string> texts;
  for (const outputLine& l : swatchLines(files, ApplyMode::ModePreview)) texts.push_back(l.text);
  EXPECT_THAT(texts, ElementsAre("g (x)", "f", "e", "a", "d", "c", "b", "y (first-fit, exists)", "z (other)", "a"));
}

TEST(FormatOutput, EqualRowsKeepTheirInputOrder) {
  std::vector<settings::VariableResult> vars = {
      settings::VariableResult{"A", std::string(settings::kWouldCreate), "\"1\"", "", "", "", {}},
      settings::VariableResult{"A", std::string(settings::kWouldCreate), "\"2\"", "", "", "", {}},
  };
  std::vector<outputLine> got = variableLines(vars, ApplyMode::ModePreview);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "variable.A = \"1\"");
  EXPECT_EQ(got[1].text, "variable.A = \"2\"");
}

TEST(FormatOutput, ControlCharactersAreEscapedOnOneLine) {
  std::string text = FormatOutput({}, {}, {}, {file("a\nb\x1b[31m", kWouldCopy)}, ApplyMode::ModePreview);
  EXPECT_EQ(lines(text).size(), 1u);
  EXPECT_NE(text.find("a\\x0ab\\x1b[31m"), std::string::npos) << text;
}

TEST(ResultLabel, AnnotationForms) {
  EXPECT_EQ(resultLabel(kWouldSkipScope, "why", true, ApplyMode::ModePreview), "would skip (insufficient scope: why):");
  EXPECT_EQ(resultLabel(kWouldSkip, "why", true, ApplyMode::ModeApply), "would skip (why):");
  EXPECT_EQ(resultLabel(kWouldSkip, "why", false, ApplyMode::ModeApply), "would skip:");
  EXPECT_EQ(resultLabel(kWouldSet, "", true, ApplyMode::ModeApply), "set:");
}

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
    EXPECT_EQ(repoActionKind(repoRow(c.section, c.field, kWouldSet)), static_cast<int>(c.kind))
        << c.section << "." << c.field;
  }
  EXPECT_FALSE(repoActionKind(repoRow("", "topics", kNoChange)).has_value());
}

}  // namespace
}  // namespace vestak::alter
