/*
 * Feeds hand-made rows to the report builder and checks the items, counts and guidance that come
 * out, then checks the file decision and the section lookup directly through tables. Outcomes are
 * compared with their report words, so a changed word fails here as well as a changed decision.
 * Most cases come in pairs that differ in one input, such as the mode or the reason, to show which
 * input drives the result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/alter/report_builder.hpp"
#include "internal/output/outcome_testing.hpp"
#include "internal/output/section_testing.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::alter {
namespace {

// Leaves the operation and the item lists at their defaults; a test that needs them sets them on
// the returned row. An empty section stands for the general repository settings.
stage::RepoSettingResult row(std::string section, std::string field, stage::RepoSettingCategory category,
                             std::string value = "", std::string before = "", std::string annotation = "") {
  stage::RepoSettingResult r;
  r.Section = std::move(section);
  r.Field = std::move(field);
  r.Category = category;
  r.Value = std::move(value);
  r.Before = std::move(before);
  r.Annotation = std::move(annotation);
  return r;
}

// Runs the same empty input in both kinds of mode, because the closing sentence depends on the
// mode and not on whether there are rows: the preview gets one, the apply run none.
TEST(BuildReport, NoRowsGiveAnEmptyReportAndInPreviewTheNoChangeSentence) {
  stage::ExecuteResult preview = buildReport("baste", "", {}, {}, {}, {}, stage::ApplyMode::ModePreview);
  EXPECT_TRUE(preview.Report.Items.empty());
  EXPECT_TRUE(preview.Report.Summary.Zero());
  EXPECT_EQ(preview.PlainText, "");
  ASSERT_EQ(preview.Report.Guidance.size(), 1u);
  EXPECT_EQ(preview.Report.Guidance[0].Text, "No changes needed.");
  EXPECT_EQ(preview.Report.Guidance[0].Order, 1000);
  EXPECT_EQ(preview.Report.Guidance[0].Kind, output::GuidanceKind::Fallback);

  stage::ExecuteResult apply = buildReport("alter", "o/r", {}, {}, {}, {}, stage::ApplyMode::ModeApply);
  EXPECT_TRUE(apply.Report.Guidance.empty());
  EXPECT_EQ(apply.Report.Command, "alter");
  EXPECT_EQ(apply.Report.Context, "o/r");
}

TEST(BuildReport, ClosingSentenceOfAPreview) {
  std::vector<stage::SwatchResult> alteration = {{"README.md", stage::SwatchCategory::WouldCopy, {}}};
  // Holds a pending copy and a conflict together, so both counts are nonzero and the test proves
  // which sentence takes precedence.
  std::vector<stage::SwatchResult> attention = {
      {"README.md", stage::SwatchCategory::WouldCopy, {}},
      {"x", stage::SwatchCategory::Conflict, stage::SwatchReason::Text("why")}};
  EXPECT_EQ(buildReport("baste", "", {}, {}, {}, alteration, stage::ApplyMode::ModePreview).Report.Guidance[0].Text,
            "Review the preview, then run `vestak alter`.");
  EXPECT_EQ(buildReport("baste", "", {}, {}, {}, attention, stage::ApplyMode::ModePreview).Report.Guidance[0].Text,
            "Resolve the items that need attention, then run `vestak baste` again.");
}

// The same two rows go through an apply mode and a preview. The apply run reports one item and the
// preview two, since a preview has to show the intended write as well as the refusal.
TEST(BuildReport, ScopeRefusedWritesDropOnlyInApplyModes) {
  // Names neither section nor field, so the item has to take its name from the operation and carry
  // no provenance.
  stage::RepoSettingResult skip =
      row("", "", stage::RepoSettingCategory::WouldSkipScope, "", "", "token missing required scope");
  skip.Operation = gh::Op(gh::OperationKind::kSetTopics);
  // The write to "topics" and the refused "set topics" step belong together; that link is what
  // lets the apply run drop the first row and keep the second.
  std::vector<stage::RepoSettingResult> rows = {row("", "topics", stage::RepoSettingCategory::WouldSet, "a"), skip};

  stage::ExecuteResult apply = buildReport("alter", "", rows, {}, {}, {}, stage::ApplyMode::ModeApply);
  // An assertion that stops the test, because the lines below index into the items and would read
  // past the end of an empty vector.
  ASSERT_EQ(apply.Report.Items.size(), 1u);
  EXPECT_EQ(apply.Report.Items[0].Name, "set topics");
  EXPECT_EQ(apply.Report.Items[0].Outcome, "needs attention");
  EXPECT_EQ(apply.Report.Items[0].Provenance, "");

  stage::ExecuteResult preview = buildReport("baste", "", rows, {}, {}, {}, stage::ApplyMode::ModePreview);
  ASSERT_EQ(preview.Report.Items.size(), 2u);
  EXPECT_EQ(preview.Report.Items[0].Outcome, "alteration");
  // The empty section still yields the "repository" prefix in the key.
  EXPECT_EQ(preview.Report.Items[0].Provenance, "repository.topics");
  EXPECT_EQ(preview.Report.Items[1].Outcome, "needs attention");
}

TEST(BuildReport, SettingOutcomesAndActions) {
  struct Case {
    stage::RepoSettingResult row;
    stage::ApplyMode mode;
    std::string outcome, action;
  };
  // The first three rows isolate the "reapply" rule by removing the note and then the before
  // value. The fourth has equal values and a note but runs in an apply mode, where the action
  // stays "set". The two skip rows differ in their annotation, which separates "preserve" from
  // "skip".
  const Case cases[] = {
      {row("", "has_wiki", stage::RepoSettingCategory::WouldSet, "true", "true", "reapply enable"),
       stage::ApplyMode::ModePreview, "alteration", "reapply"},
      {row("", "has_wiki", stage::RepoSettingCategory::WouldSet, "true", "true", ""), stage::ApplyMode::ModePreview,
       "alteration", "set"},
      {row("", "has_wiki", stage::RepoSettingCategory::WouldSet, "true", "", "note"), stage::ApplyMode::ModePreview,
       "alteration", "set"},
      {row("", "has_wiki", stage::RepoSettingCategory::WouldSet, "true", "true", "note"), stage::ApplyMode::ModeApply,
       "applied", "set"},
      {row("actions", "enabled", stage::RepoSettingCategory::WouldSkip, "", "", "enforced by owner"),
       stage::ApplyMode::ModeApply, "preserved by policy", "preserve"},
      {row("code_scanning", "state", stage::RepoSettingCategory::WouldSkip, "", "", "not available"),
       stage::ApplyMode::ModePreview, "needs attention", "skip"},
      {row("", "topics", stage::RepoSettingCategory::WouldSkipScope), stage::ApplyMode::ModePreview, "needs attention",
       "skip"},
      {row("", "topics", stage::RepoSettingCategory::NoChange), stage::ApplyMode::ModeRecut, "already matches",
       "match"},
  };
  for (const Case& c : cases) {
    stage::ExecuteResult r = buildReport("x", "", {c.row}, {}, {}, {}, c.mode);
    ASSERT_EQ(r.Report.Items.size(), 1u);
    // The category and annotation are printed on failure, as the loop would otherwise not tell
    // which table row broke.
    EXPECT_EQ(r.Report.Items[0].Outcome, c.outcome) << c.row.Category << " " << c.row.Annotation;
    EXPECT_EQ(r.Report.Items[0].Action, c.action) << c.row.Category << " " << c.row.Annotation;
  }
}

// Passes one row of each kind in a single call, so the test also fixes the order of the items:
// settings, labels, variables, files.
TEST(BuildReport, ItemFieldsOfEachRowKind) {
  stage::RepoSettingResult setting =
      row("", "allow_auto_merge", stage::RepoSettingCategory::WouldSet, "true", "false", "");
  setting.BeforeItems = {"a"};
  setting.AfterItems = {"b"};
  // Has no name, so the item is expected to show the operation text and an empty provenance, with
  // the annotation carried over as the reason.
  settings::LabelResult label{"", stage::LabelCategory::WouldSkipScope, "",
                              "", "token missing required scope",       gh::UpdateLabelOp("bug")};
  // The change text, quotes and arrow included, is expected unaltered as the item's After value.
  settings::VariableResult variable{"V", stage::LabelCategory::WouldUpdate, "\"1\" -> \"2\"", "\"1\"", "", "", {}};
  // An unchanged file that still counts as preserved, because both its path and its reason match
  // the special case.
  stage::SwatchResult fileRow{".gitignore", stage::SwatchCategory::NoChange, stage::NamedReason::ExistingRootPreserved};
  stage::ExecuteResult r =
      buildReport("baste", "", {setting}, {label}, {variable}, {fileRow}, stage::ApplyMode::ModePreview);
  ASSERT_EQ(r.Report.Items.size(), 4u);

  const output::Item& s = r.Report.Items[0];
  EXPECT_EQ(s.Domain, "Repository");
  // Compares the item's report section, which the builder fills from the second half of the domain
  // lookup.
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

  // The setting and the variable make two alterations, the refused label one attention item and
  // the ignore file one preserved item, which accounts for all four rows.
  EXPECT_EQ(r.Report.Summary.Alterations, 2);
  EXPECT_EQ(r.Report.Summary.Attention, 1);
  EXPECT_EQ(r.Report.Summary.Preserved, 1);
}

TEST(SwatchReportDecision, Table) {
  struct Case {
    std::string path;
    stage::SwatchCategory category;
    std::string reason;
    stage::ApplyMode mode;
    std::string outcome, action;
  };
  // Reasons are given as plain text, so the table also proves that a named reason is recognized by
  // its wording: "mode never" leads to "excluded", while "first-fit, exists" stays "preserved by
  // policy". The first two rows differ in reason alone. The last casts 99 to a category to reach
  // the final fallback.
  const Case cases[] = {
      {".gitignore", stage::SwatchCategory::NoChange, "existing root preserved", stage::ApplyMode::ModeApply,
       "preserved by policy", "preserve"},
      {".gitignore", stage::SwatchCategory::NoChange, "", stage::ApplyMode::ModeApply, "already matches", "match"},
      {"README.md", stage::SwatchCategory::Skipped, "first-fit, exists", stage::ApplyMode::ModePreview,
       "preserved by policy", "preserve"},
      {"a", stage::SwatchCategory::Skipped, "mode never", stage::ApplyMode::ModePreview, "excluded", "exclude"},
      {"a", stage::SwatchCategory::Skipped, "not configured or mode never", stage::ApplyMode::ModeApply, "excluded",
       "exclude"},
      {"a", stage::SwatchCategory::Conflict, "not owned by Vestak", stage::ApplyMode::ModeApply, "needs attention",
       "resolve"},
      {"a", stage::SwatchCategory::WouldCopy, "", stage::ApplyMode::ModePreview, "alteration", "copy"},
      {"a", stage::SwatchCategory::WouldOverwrite, "", stage::ApplyMode::ModeRecut, "applied", "overwrite"},
      {"a", stage::SwatchCategory::WouldUpdate, "", stage::ApplyMode::ModeApply, "applied", "update"},
      {"a", stage::SwatchCategory::WouldRemove, "", stage::ApplyMode::ModePreview, "alteration", "remove"},
      {"a", static_cast<stage::SwatchCategory>(99), "", stage::ApplyMode::ModePreview, "already matches", "match"},
  };
  for (const Case& c : cases) {
    // Calls the decision function directly, without building a report, so a failure here points at
    // the decision and not at the item mapping.
    auto [outcome, action] = swatchReportDecision(c.path, c.category, stage::SwatchReason::Text(c.reason), c.mode);
    EXPECT_EQ(outcome, c.outcome) << c.path << " " << c.category << " " << c.reason;
    EXPECT_EQ(action, c.action) << c.path << " " << c.category << " " << c.reason;
  }
}

TEST(RepoDomain, Table) {
  using P = std::pair<std::string, output::Section>;
  using S = output::Section;
  EXPECT_EQ(repoDomain("pages", "cname"), P("Pages", S::Publishing));
  EXPECT_EQ(repoDomain("actions", "enabled"), P("Actions", S::Policy));
  EXPECT_EQ(repoDomain("ruleset", "enforcement"), P("Ruleset", S::BranchRules));
  EXPECT_EQ(repoDomain("code_quality", "state"), P("Code analysis", S::CodeQuality));
  EXPECT_EQ(repoDomain("code_scanning", "state"), P("Code analysis", S::CodeScanning));
  // A known section without a domain of its own, which leaves the switch and ends at the general
  // default.
  EXPECT_EQ(repoDomain("immutable_releases", "enabled"), P("Repository", S::Settings));
  // With the general section the field decides: two of these three keys land in Security and
  // "has_wiki" in Settings, all under the same domain.
  EXPECT_EQ(repoDomain("", "secret_scanning_push_protection"), P("Repository", S::Security));
  EXPECT_EQ(repoDomain("", "vulnerability_alerts_enabled"), P("Repository", S::Security));
  EXPECT_EQ(repoDomain("", "has_wiki"), P("Repository", S::Settings));
}

// The section is the field's own, from the repository field table: every
// security switch and secret scanning state is Security, a key that names
// no field is Settings whatever its words.
TEST(RepoDomain, SectionComesFromTheFieldTable) {
  using S = output::Section;
  for (const char* key : {"private_vulnerability_reporting_enabled", "vulnerability_alerts_enabled",
                          "automated_security_fixes_enabled", "secret_scanning", "secret_scanning_push_protection",
                          "secret_scanning_non_provider_patterns"}) {
    // The spelled-out section name and the empty one must give the same answer, so each key is
    // tried with both.
    EXPECT_EQ(repoDomain("repository", key).second, S::Security) << key;
    EXPECT_EQ(repoDomain("", key).second, S::Security) << key;
  }
  // Mixes real settings with keys that merely sound like security. The empty key matters too,
  // because a row without a field reaches the lookup that way.
  for (const char* key : {"description", "topics", "default_workflow_permissions", "web_commit_signoff_required",
                          "security_contact", "vulnerability_notes", ""}) {
    EXPECT_EQ(repoDomain("", key).second, S::Settings) << key;
  }
}

}  // namespace
}  // namespace vestak::alter
