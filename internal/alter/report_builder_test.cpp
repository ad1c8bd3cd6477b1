#include "internal/alter/report_builder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vestak::alter {
namespace {

RepoSettingResult row(std::string section, std::string field, std::string_view category, std::string value = "",
                      std::string before = "", std::string annotation = "") {
  RepoSettingResult r;
  r.Section = std::move(section);
  r.Field = std::move(field);
  r.Category = std::string(category);
  r.Value = std::move(value);
  r.Before = std::move(before);
  r.Annotation = std::move(annotation);
  return r;
}

TEST(BuildReport, NoRowsGiveAnEmptyReportAndInPreviewTheNoChangeSentence) {
  stage::ExecuteResult preview = buildReport("baste", "", {}, {}, {}, {}, ApplyMode::ModePreview);
  EXPECT_TRUE(preview.Report.Items.empty());
  EXPECT_TRUE(preview.Report.Summary.Zero());
  EXPECT_EQ(preview.PlainText, "");
  ASSERT_EQ(preview.Report.Guidance.size(), 1u);
  EXPECT_EQ(preview.Report.Guidance[0].Text, "No changes needed.");
  EXPECT_EQ(preview.Report.Guidance[0].Order, 1000);
  EXPECT_EQ(preview.Report.Guidance[0].Kind, output::GuidanceKind::Fallback);

  stage::ExecuteResult apply = buildReport("alter", "o/r", {}, {}, {}, {}, ApplyMode::ModeApply);
  EXPECT_TRUE(apply.Report.Guidance.empty());
  EXPECT_EQ(apply.Report.Command, "alter");
  EXPECT_EQ(apply.Report.Context, "o/r");
}

TEST(BuildReport, ClosingSentenceOfAPreview) {
  std::vector<SwatchResult> alteration = {{"README.md", std::string(kWouldCopy), ""}};
  std::vector<SwatchResult> attention = {{"README.md", std::string(kWouldCopy), ""},
                                         {"x", std::string(kConflict), "why"}};
  EXPECT_EQ(buildReport("baste", "", {}, {}, {}, alteration, ApplyMode::ModePreview).Report.Guidance[0].Text,
            "Review the preview, then run `vestak alter`.");
  EXPECT_EQ(buildReport("baste", "", {}, {}, {}, attention, ApplyMode::ModePreview).Report.Guidance[0].Text,
            "Resolve the items that need attention, then run `vestak baste` again.");
}

TEST(BuildReport, ScopeRefusedWritesDropOnlyInApplyModes) {
  RepoSettingResult skip = row("", "", kWouldSkipScope, "", "", "token missing required scope");
  skip.Operation = gh::Op(gh::OperationKind::kSetTopics);
  std::vector<RepoSettingResult> rows = {row("", "topics", kWouldSet, "a"), skip};

  stage::ExecuteResult apply = buildReport("alter", "", rows, {}, {}, {}, ApplyMode::ModeApply);
  ASSERT_EQ(apply.Report.Items.size(), 1u);
  EXPECT_EQ(apply.Report.Items[0].Name, "set topics");
  EXPECT_EQ(apply.Report.Items[0].Outcome, "needs attention");
  EXPECT_EQ(apply.Report.Items[0].Provenance, "");

  stage::ExecuteResult preview = buildReport("baste", "", rows, {}, {}, {}, ApplyMode::ModePreview);
  ASSERT_EQ(preview.Report.Items.size(), 2u);
  EXPECT_EQ(preview.Report.Items[0].Outcome, "alteration");
  EXPECT_EQ(preview.Report.Items[0].Provenance, "repository.topics");
  EXPECT_EQ(preview.Report.Items[1].Outcome, "needs attention");
}

TEST(BuildReport, SettingOutcomesAndActions) {
  struct Case {
    RepoSettingResult row;
    ApplyMode mode;
    std::string outcome, action;
  };
  const Case cases[] = {
      {row("", "has_wiki", kWouldSet, "true", "true", "reapply enable"), ApplyMode::ModePreview, "alteration", "reapply"},
      {row("", "has_wiki", kWouldSet, "true", "true", ""), ApplyMode::ModePreview, "alteration", "set"},
      {row("", "has_wiki", kWouldSet, "true", "", "note"), ApplyMode::ModePreview, "alteration", "set"},
      {row("", "has_wiki", kWouldSet, "true", "true", "note"), ApplyMode::ModeApply, "applied", "set"},
      {row("actions", "enabled", kWouldSkip, "", "", "enforced by owner"), ApplyMode::ModeApply, "preserved by policy",
       "preserve"},
      {row("code_scanning", "state", kWouldSkip, "", "", "not available"), ApplyMode::ModePreview, "needs attention",
       "skip"},
      {row("", "topics", kWouldSkipScope), ApplyMode::ModePreview, "needs attention", "skip"},
      {row("", "topics", kNoChange), ApplyMode::ModeRecut, "already matches", "match"},
  };
  for (const Case& c : cases) {
    stage::ExecuteResult r = buildReport("x", "", {c.row}, {}, {}, {}, c.mode);
    ASSERT_EQ(r.Report.Items.size(), 1u);
    EXPECT_EQ(r.Report.Items[0].Outcome, c.outcome) << c.row.Category << " " << c.row.Annotation;
    EXPECT_EQ(r.Report.Items[0].Action, c.action) << c.row.Category << " " << c.row.Annotation;
  }
}

TEST(BuildReport, ItemFieldsOfEachRowKind) {
  RepoSettingResult setting = row("", "allow_auto_merge", kWouldSet, "true", "false", "");
  setting.BeforeItems = {"a"};
  setting.AfterItems = {"b"};
  settings::LabelResult label{"", std::string(kWouldSkipScope),   "",
                              "", "token missing required scope", gh::UpdateLabelOp("bug")};
  settings::VariableResult variable{"V", std::string(kWouldUpdate), "\"1\" -> \"2\"", "\"1\"", "", "", {}};
  SwatchResult fileRow{".gitignore", std::string(kNoChange), "existing root preserved"};
  stage::ExecuteResult r = buildReport("baste", "", {setting}, {label}, {variable}, {fileRow}, ApplyMode::ModePreview);
  ASSERT_EQ(r.Report.Items.size(), 4u);

  const output::Item& s = r.Report.Items[0];
  EXPECT_EQ(s.Domain, "Repository");
  EXPECT_EQ(s.Category, "Settings");
  EXPECT_EQ(s.Name, "allow auto merge");
  EXPECT_EQ(s.Before, "false");
  EXPECT_EQ(s.After, "true");
  EXPECT_EQ(s.Provenance, "repository.allow_auto_merge");
  EXPECT_THAT(s.BeforeItems, ::testing::ElementsAre("a"));
  EXPECT_THAT(s.AfterItems, ::testing::ElementsAre("b"));

  const output::Item& l = r.Report.Items[1];
  EXPECT_EQ(l.Domain, "Labels");
  EXPECT_EQ(l.Name, "update label \"bug\"");
  EXPECT_EQ(l.Provenance, "");
  EXPECT_EQ(l.Reason, "token missing required scope");

  const output::Item& v = r.Report.Items[2];
  EXPECT_EQ(v.Domain, "Variables");
  EXPECT_EQ(v.After, "\"1\" -> \"2\"");
  EXPECT_EQ(v.Provenance, "variable.V");
  EXPECT_EQ(v.Action, "update");

  const output::Item& f = r.Report.Items[3];
  EXPECT_EQ(f.Domain, "Files");
  EXPECT_EQ(f.Name, ".gitignore");
  EXPECT_EQ(f.Provenance, ".gitignore");
  EXPECT_EQ(f.Outcome, "preserved by policy");

  EXPECT_EQ(r.Report.Summary.Alterations, 2);
  EXPECT_EQ(r.Report.Summary.Attention, 1);
  EXPECT_EQ(r.Report.Summary.Preserved, 1);
}

TEST(SwatchReportDecision, Table) {
  struct Case {
    std::string path, category, reason;
    ApplyMode mode;
    std::string outcome, action;
  };
  const Case cases[] = {
      {".gitignore", "no change", "existing root preserved", ApplyMode::ModeApply, "preserved by policy", "preserve"},
      {".gitignore", "no change", "", ApplyMode::ModeApply, "already matches", "match"},
      {"README.md", "skipped", "first-fit, exists", ApplyMode::ModePreview, "preserved by policy", "preserve"},
      {"a", "skipped", "mode never", ApplyMode::ModePreview, "excluded", "exclude"},
      {"a", "skipped", "not configured or mode never", ApplyMode::ModeApply, "excluded", "exclude"},
      {"a", "conflict", "not owned by Vestak", ApplyMode::ModeApply, "needs attention", "resolve"},
      {"a", "would copy", "", ApplyMode::ModePreview, "alteration", "copy"},
      {"a", "would overwrite", "", ApplyMode::ModeRecut, "applied", "overwrite"},
      {"a", "would update", "", ApplyMode::ModeApply, "applied", "update"},
      {"a", "would remove", "", ApplyMode::ModePreview, "alteration", "remove"},
      {"a", "odd", "", ApplyMode::ModePreview, "already matches", "match"},
  };
  for (const Case& c : cases) {
    auto [outcome, action] = swatchReportDecision(c.path, c.category, c.reason, c.mode);
    EXPECT_EQ(outcome, c.outcome) << c.path << " " << c.category << " " << c.reason;
    EXPECT_EQ(action, c.action) << c.path << " " << c.category << " " << c.reason;
  }
}

TEST(RepoDomain, Table) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(repoDomain("pages", "cname"), P("Pages", "Publishing"));
  EXPECT_EQ(repoDomain("actions", "enabled"), P("Actions", "Policy"));
  EXPECT_EQ(repoDomain("ruleset", "enforcement"), P("Ruleset", "Branch rules"));
  EXPECT_EQ(repoDomain("code_quality", "state"), P("Code analysis", "Code quality"));
  EXPECT_EQ(repoDomain("code_scanning", "state"), P("Code analysis", "Code scanning"));
  EXPECT_EQ(repoDomain("immutable_releases", "enabled"), P("Repository", "Settings"));
  EXPECT_EQ(repoDomain("", "secret_scanning_push_protection"), P("Repository", "Security"));
  EXPECT_EQ(repoDomain("", "vulnerability_alerts_enabled"), P("Repository", "Security"));
  EXPECT_EQ(repoDomain("", "has_wiki"), P("Repository", "Settings"));
}

}  // namespace
}  // namespace vestak::alter
