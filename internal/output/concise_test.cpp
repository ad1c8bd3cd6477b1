// Golden tests of the concise report, compared byte for byte.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/output/document.hpp"
#include "internal/output/outcome_testing.hpp"
#include "internal/output/render.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::output {
namespace {

// The outcome is given by its word and turned into the enumerator by outcomeNamed. The name comes
// last because it only shows when the provenance is empty; most rows leave it out.
Item Row(std::string outcome, std::string action, std::string provenance, std::string before = "",
         std::string after = "", std::string reason = "", std::string name = "") {
  Item it;
  it.Outcome = outcomeNamed(outcome);
  it.Action = std::move(action);
  it.Provenance = std::move(provenance);
  it.Before = std::move(before);
  it.After = std::move(after);
  it.Reason = std::move(reason);
  it.Name = std::move(name);
  return it;
}

// A preview with one refusal, planned changes, preserved and excluded
// files, a notice holding a line feed and a fallback step.
Document PreviewDocument() {
  Document doc;
  doc.Command = "baste";
  doc.Context = "octo/demo";
  // The line feed inside the notice checks that it is printed as the four characters \x0a and does
  // not break the row in two.
  doc.Notices = {{"warning", "managed file just/vestak.just differs\nfrom its template"}};
  // The two preserved rows share a reason and so merge into one counted phrase, while the two
  // excluded ones differ and are joined by a semicolon. The reapply row has equal values before
  // and after, of which only the second is printed.
  doc.Items = {
      Row("needs attention", "skip", "repository.secret_scanning", "", "enabled",
          "insufficient scope: admin rights required"),
      Row("alteration", "set", "repository.has_wiki", "false", "true"),
      Row("alteration", "update", ".github/CODEOWNERS"),
      Row("alteration", "reapply", "ruleset.enforcement", "true", "true"),
      Row("preserved by policy", "preserve", ".editorconfig", "", "", "first-fit, exists"),
      Row("preserved by policy", "preserve", ".gitignore", "", "", "first-fit, exists"),
      Row("excluded", "exclude", ".github/workflows/pages.yml", "", "", "mode never"),
      Row("excluded", "exclude", "pages", "", "", "not configured"),
  };
  // With no step in the document the fallback is shown, and quiet mode shows it as well because
  // one item needs attention.
  doc.Guidance = {{1000, "Resolve the items that need attention, then run `vestak baste` again.",
                   GuidanceKind::Fallback}};
  return doc;
}

// An apply run with guidance of every kind, a duplicate and a blank entry.
Document GuidanceDocument() {
  Document doc;
  doc.Command = "alter";
  doc.Context = "demo";
  doc.Items = {
      Row("applied", "copy", ".github/CODEOWNERS"),
      Row("created", "create", "label.bug", "", "d73a4a"),
  };
  // The entries are listed out of order on purpose of the sort: the adoption text with Order 1
  // prints first, then the commit step. The entry with Order 4 is blank, and the one with Order 5
  // equals the note with Order 3 once its line feeds are trimmed, so both vanish. The fallback
  // gives way to the commit step. In quiet mode the note is hidden yet still suppresses the step
  // with Order 5.
  doc.Guidance = {
      {2, "Commit the updated files:\n    git add -A && git commit -m \"vestak\"", GuidanceKind::Step},
      {1, "Adopt the shared Just recipes.\nMove your recipes into just/local.just.\nKeep a backup of justfile first.",
       GuidanceKind::Adoption},
      {3, "The wiki is published by the wiki workflow.", GuidanceKind::Note},
      {4, "  \n", GuidanceKind::Step},
      {5, "\nThe wiki is published by the wiki workflow.\n", GuidanceKind::Step},
      {1000, "No changes needed.", GuidanceKind::Fallback},
  };
  return doc;
}

// Rows without a provenance, so their labels come from the name. The match verb is dropped, which
// leaves "User = octocat". For this command matching items are listed even without the verbose
// flag.
Document DocketDocument() {
  Document doc;
  doc.Command = "docket";
  doc.Context = "octo/demo";
  doc.Items = {
      Row("already matches", "match", "", "", "octocat", "", "User"),
      Row("already matches", "match", "", "", "octo/demo", "", "Repository"),
  };
  return doc;
}

// The same outcome as in DocketDocument under another command: the row is hidden and only counted
// unless the run is verbose. Its equal values then print as "true -> true", since only a reapply
// omits the first one.
Document UnchangedDocument() {
  Document doc;
  doc.Command = "baste";
  doc.Context = "o/r";
  doc.Items = {Row("already matches", "match", "repository.has_wiki", "true", "true")};
  return doc;
}

struct Case {
  // Becomes part of the test's name, so it has to be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  Document doc;
  bool verbose;
  bool quiet;
  // The complete expected report, including the blank lines between blocks and the final line end.
  const char* want;
};

// Carries no state of its own; each case builds its writers and its policy afresh in the test
// body.
class ConciseGolden : public ::testing::TestWithParam<Case> {};

TEST_P(ConciseGolden, RendersByteForByte) {
  const Case& c = GetParam();
  platform::StringWriter out, err;
  // Headings go through the policy's style function, yet the expected texts are plain, so a policy
  // made with "auto" over string writers has to leave them unstyled. The comparison is on the text
  // Render returns, not on what the writers receive.
  Policy p = Policy::New(&out, &err, "auto", {WithVerbose(c.verbose), WithQuiet(c.quiet)});
  EXPECT_EQ(Render(p, c.doc), c.want);
}

// With no items and no counters the summary line reads "No results.". An empty context leaves a
// space after the dash in the header text, which line() drops when it splits the text into words;
// hence the expected "vestak social -".
Document Empty(std::string command, std::string context) {
  Document d;
  d.Command = std::move(command);
  d.Context = std::move(context);
  return d;
}

// The cases run one document through different flags, so a change to a filter shows up as a
// difference between neighbours. In the attention document the eight rows add up to 3 + 1 + 2 + 2
// in the summary line under every flag, while the reason counts appear only when neither flag is
// set. In the guidance document one applied and one created row together make "2 applied",
// although they stand under separate headings.
INSTANTIATE_TEST_SUITE_P(
    Documents, ConciseGolden,
    ::testing::Values(
        Case{"empty", Empty("alter", "owner/repo"), false, false,
             "vestak alter - owner/repo\n"
             "Results - confirmed changes only\n"
             "\n"
             "No results.\n"},
        Case{"empty_quiet", Empty("alter", "owner/repo"), false, true, "No results.\n"},
        Case{"social_without_context", Empty("social", ""), false, false,
             "vestak social -\n"
             "\n"
             "No results.\n"},
        Case{"only_unchanged", UnchangedDocument(), false, false,
             "vestak baste - o/r\n"
             "Preview - no changes made\n"
             "\n"
             "1 unchanged\n"},
        Case{"only_unchanged_verbose", UnchangedDocument(), true, false,
             "vestak baste - o/r\n"
             "Preview - no changes made\n"
             "\n"
             "Unchanged\n"
             "  repository.has_wiki = true -> true\n"
             "\n"
             "1 unchanged\n"},
        Case{"docket_shows_unchanged", DocketDocument(), false, false,
             "vestak docket - octo/demo\n"
             "Read-only inspection\n"
             "\n"
             "Unchanged\n"
             "  User = octocat\n"
             "  Repository = octo/demo\n"
             "\n"
             "2 unchanged\n"},
        Case{"attention", PreviewDocument(), false, false,
             "vestak baste - octo/demo\n"
             "Preview - no changes made\n"
             "\n"
             "warning: managed file just/vestak.just differs\\x0afrom its template\n"
             "Needs attention\n"
             "  repository.secret_scanning: skip = enabled\n"
             "    insufficient scope: admin rights required\n"
             "\n"
             "Planned changes\n"
             "  repository.has_wiki = false -> true\n"
             "  .github/CODEOWNERS: would update\n"
             "  ruleset.enforcement: would reapply = true\n"
             "\n"
             "3 alterations, 1 need attention, 2 preserved, 2 excluded\n"
             "  2 first-fit files already exist\n"
             "  1 file excluded by mode never; 1 not configured\n"
             "\n"
             "Resolve the items that need attention, then run `vestak baste` again.\n"},
        Case{"attention_quiet", PreviewDocument(), false, true,
             "warning: managed file just/vestak.just differs\\x0afrom its template\n"
             "Needs attention\n"
             "  repository.secret_scanning: skip = enabled\n"
             "    insufficient scope: admin rights required\n"
             "\n"
             "3 alterations, 1 need attention, 2 preserved, 2 excluded\n"
             "\n"
             "Resolve the items that need attention, then run `vestak baste` again.\n"},
        Case{"attention_verbose", PreviewDocument(), true, false,
             "vestak baste - octo/demo\n"
             "Preview - no changes made\n"
             "\n"
             "warning: managed file just/vestak.just differs\\x0afrom its template\n"
             "Needs attention\n"
             "  repository.secret_scanning: skip = enabled\n"
             "    insufficient scope: admin rights required\n"
             "\n"
             "Planned changes\n"
             "  repository.has_wiki = false -> true\n"
             "  .github/CODEOWNERS: would update\n"
             "  ruleset.enforcement: would reapply = true\n"
             "\n"
             "Preserved\n"
             "  .editorconfig: preserve\n"
             "    first-fit, exists\n"
             "  .gitignore: preserve\n"
             "    first-fit, exists\n"
             "\n"
             "Excluded\n"
             "  .github/workflows/pages.yml: exclude\n"
             "    mode never\n"
             "  pages: exclude\n"
             "    not configured\n"
             "\n"
             "3 alterations, 1 need attention, 2 preserved, 2 excluded\n"
             "\n"
             "Resolve the items that need attention, then run `vestak baste` again.\n"},
        Case{"guidance_kinds", GuidanceDocument(), false, false,
             "vestak alter - demo\n"
             "Results - confirmed changes only\n"
             "\n"
             "Applied\n"
             "  .github/CODEOWNERS: copied\n"
             "\n"
             "Created\n"
             "  label.bug: created = d73a4a\n"
             "\n"
             "2 applied\n"
             "\n"
             "Adopt the shared Just recipes.\n"
             "Use `vestak alter --verbose` for adoption steps and safeguards.\n"
             "\n"
             "Commit the updated files:\n"
             "    git add -A && git commit -m \"vestak\"\n"
             "\n"
             "The wiki is published by the wiki workflow.\n"},
        Case{"guidance_kinds_verbose", GuidanceDocument(), true, false,
             "vestak alter - demo\n"
             "Results - confirmed changes only\n"
             "\n"
             "Applied\n"
             "  .github/CODEOWNERS: copied\n"
             "\n"
             "Created\n"
             "  label.bug: created = d73a4a\n"
             "\n"
             "2 applied\n"
             "\n"
             "Adopt the shared Just recipes.\n"
             "Move your recipes into just/local.just.\n"
             "Keep a backup of justfile first.\n"
             "\n"
             "Commit the updated files:\n"
             "    git add -A && git commit -m \"vestak\"\n"
             "\n"
             "The wiki is published by the wiki workflow.\n"},
        Case{"guidance_kinds_quiet", GuidanceDocument(), false, true,
             "2 applied\n"
             "\n"
             "Commit the updated files:\n"
             "    git add -A && git commit -m \"vestak\"\n"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The counterpart of the attention_quiet case: the only row is a planned change, nothing needs
// attention, and so the quiet run drops the fallback and ends after the summary line.
TEST(ConciseTest, QuietFallbackWithoutAttentionShowsNoGuidance) {
  Document doc = Empty("baste", "o/r");
  doc.Items = {Row("alteration", "update", "README.md")};
  doc.Guidance = {{1000, "Review the preview, then run `vestak alter`.", GuidanceKind::Fallback}};
  platform::StringWriter out;
  Policy p = Policy::New(&out, &out, "auto", {WithQuiet(true)});
  EXPECT_EQ(Render(p, doc), "1 alteration\n");
}

// Calls guidance directly, because a full report would put a header with the command in front. The
// empty Command removes "vestak" and the command name from the hint, and the second line of the
// text gives way to it.
TEST(ConciseTest, AdoptionHintWithoutCommandNamesOnlyTheFlag) {
  Document doc;
  doc.Guidance = {{1, "Adopt it.\nStep one.", GuidanceKind::Adoption}};
  platform::StringWriter out;
  Policy p = Policy::New(&out, &out, "auto");
  std::string got;
  render::guidance(p, got, doc);
  EXPECT_EQ(got, "\nAdopt it.\nUse `--verbose` for adoption steps and safeguards.\n");
}

TEST(ConciseTest, GuidanceKeepsIndentOfPlainLinesAndEscapesCodeLines) {
  Document doc;
  // Two leading spaces make a plain line, which is wrapped with its indent kept; a tab or four
  // spaces make a code line. The tab inside the last line therefore has to survive, and the escape
  // byte in the third has to come out as visible text.
  doc.Guidance = {{1, "Run:\n  indented words here\n\tgit\x1b[2J status\n    make\ttest", GuidanceKind::Step}};
  platform::StringWriter out;
  Policy p = Policy::New(&out, &out, "auto");
  std::string got;
  render::guidance(p, got, doc);
  EXPECT_EQ(got, "\nRun:\n  indented words here\n\tgit\\x1b[2J status\n    make\ttest\n");
}

// The hidden rows are 10 + 1 + 1 preserved and 2 excluded, but the row without a reason is missing
// from the phrases, so these account for only 11 of the 12. The order follows the raw reason text,
// not the count: "existing root file" sorts before "first-fit, exists" because e comes before f.
TEST(ConciseTest, FiveOrMoreHiddenReasonsAreSortedByteWise) {
  Document doc = Empty("alter", "x");
  for (int i = 0; i < 10; ++i) {
    doc.Items.push_back(Row("preserved by policy", "preserve", "f" + std::to_string(i), "", "", "first-fit, exists"));
  }
  doc.Items.push_back(Row("preserved by policy", "preserve", "root", "", "", "existing root file"));
  doc.Items.push_back(Row("preserved by policy", "preserve", "quiet"));  // no reason: counted, not summarised
  doc.Items.push_back(Row("excluded", "exclude", "a", "", "", "mode never"));
  doc.Items.push_back(Row("excluded", "exclude", "b", "", "", "mode never"));
  platform::StringWriter out;
  Policy p = Policy::New(&out, &out, "auto");
  EXPECT_EQ(Render(p, doc),
            "vestak alter - x\n"
            "Results - confirmed changes only\n"
            "\n"
            "12 preserved, 2 excluded\n"
            "  1 existing root file; 10 first-fit files already exist\n"
            "  2 files excluded by mode never\n");
}

// Covers the singular and the plural of both named reasons. The last one is not a named reason, so
// it takes the plain form of count and text.
TEST(ConciseTest, ReasonPhrases) {
  EXPECT_EQ(render::reasonSummary(1, "mode never"), "1 file excluded by mode never");
  EXPECT_EQ(render::reasonSummary(3, "mode never"), "3 files excluded by mode never");
  EXPECT_EQ(render::reasonSummary(1, "first-fit, exists"), "1 first-fit file already exists");
  EXPECT_EQ(render::reasonSummary(2, "first-fit, exists"), "2 first-fit files already exist");
  EXPECT_EQ(render::reasonSummary(4, "enforced by owner"), "4 enforced by owner");
}

TEST(ConciseTest, SummaryLineUsesGivenCountersOverItems) {
  Document doc = Empty("measure", "demo");
  doc.Items = {Row("already matches", "present", "README.md")};
  // The single item would count as 1 unchanged by itself; the expected 5 shows that counters set
  // on the document replace the count instead of adding to it.
  doc.Summary.Unchanged = 5;
  doc.Summary.Alterations = 1;
  platform::StringWriter out;
  Policy p = Policy::New(&out, &out, "auto", {WithQuiet(true)});
  EXPECT_EQ(Render(p, doc), "1 alteration, 5 unchanged\n");
}

// A row without an outcome stands under no heading and is counted nowhere,
// even in a verbose run that shows every group.
TEST(ConciseTest, RowWithoutOutcomeIsShownInNoGroup) {
  Document doc = Empty("alter", "r");
  doc.Items = {Row("", "set", "repository.has_wiki", "false", "true"), Row("applied", "update", "README.md")};
  // Confirms the premise first: an empty outcome word has to give no outcome at all, or the report
  // below would be testing something else.
  ASSERT_FALSE(doc.Items[0].Outcome.has_value());
  platform::StringWriter out;
  Policy p = Policy::New(&out, &out, "auto", {WithVerbose(true)});
  EXPECT_EQ(Render(p, doc),
            "vestak alter - r\n"
            "Results - confirmed changes only\n"
            "\n"
            "Applied\n"
            "  README.md: updated\n"
            "\n"
            "1 applied\n");
}

// Each row checks one rule for the text after the label. A planned set drops its verb and an
// applied one keeps it; a reapply hides the value before. Verbs such as "reapply" and "replace
// with backup" stay as they are in an applied row, while "overwrite" becomes "overwritten".
// Created rows take the past tense too, and an empty verb leaves the bare label.
TEST(ConciseTest, ItemVerbsAndValues) {
  struct {
    Item item;
    const char* want;
  } cases[] = {
      {Row("applied", "update", "README.md"), "  README.md: updated\n"},
      {Row("alteration", "update", "README.md"), "  README.md: would update\n"},
      {Row("alteration", "set", "repository.has_wiki", "false", "true"), "  repository.has_wiki = false -> true\n"},
      {Row("applied", "set", "repository.has_wiki", "false", "true"), "  repository.has_wiki: set = false -> true\n"},
      {Row("applied", "reapply", "repository.has_wiki", "false", "true"),
       "  repository.has_wiki: reapply = true\n"},
      {Row("applied", "overwrite", "LICENSE"), "  LICENSE: overwritten\n"},
      {Row("created", "remove", ".github/workflows/old.yml"), "  .github/workflows/old.yml: removed\n"},
      {Row("applied", "match", "x"), "  x\n"},
      {Row("applied", "replace with backup", "justfile"), "  justfile: replace with backup\n"},
      {Row("needs attention", "", "", "", "", "", "Authentication"), "  Authentication\n"},
  };
  for (const auto& c : cases) {
    // The command has to be one with a banner, since the line count below relies on it.
    Document doc = Empty("alter", "r");
    doc.Items = {c.item};
    platform::StringWriter out;
    Policy p = Policy::New(&out, &out, "auto", {WithVerbose(true)});
    std::string got = Render(p, doc);
    // Header, banner, blank line and the group heading come first.
    size_t start = 0;
    // Each turn moves start just past the next line end, so after four of them it stands at the
    // first character of the fifth line, the row itself.
    for (int i = 0; i < 4; ++i) start = got.find('\n', start) + 1;
    // Compares that one line with its line end; the whole report is printed only when the check
    // fails.
    EXPECT_EQ(got.substr(start, got.find('\n', start) + 1 - start), c.want) << got;
  }
}

// At width 30 the first line is 2 columns of indent, 3 for "Run", a space and the 22-column span,
// 28 in all. Adding "to" would make 31, so it moves down. The span is never broken at its inner
// spaces, and later lines take the four-space indent.
TEST(LineTest, WrapsByDisplayWidthAndKeepsBackquoteSpansWhole) {
  platform::StringWriter w;
  Policy p = Policy::New(&w, &w, "auto").WithWidth(30);
  std::string got;
  render::line(p, got, "Run `vestak alter --recut` to rewrite first-fit swatches now", "  ", "    ");
  EXPECT_EQ(got,
            "  Run `vestak alter --recut`\n"
            "    to rewrite first-fit\n"
            "    swatches now\n");
}

TEST(LineTest, WideCharactersCountTwoColumns) {
  platform::StringWriter w;
  Policy p = Policy::New(&w, &w, "auto").WithWidth(20);
  std::string got;
  // Each ideograph is two cells: "日本語" is 6 columns.
  render::line(p, got, "日本語 日本語 日本語 日本語", "", "");
  // Three words and two spaces make 6 + 1 + 6 + 1 + 6 = 20 columns, exactly the limit. Each word
  // is 9 bytes in UTF-8, so counting bytes would already break after the second one.
  EXPECT_EQ(got, "日本語 日本語 日本語\n日本語\n");
}

// The four words on the first line take 19 columns, and a fifth would bring it to 24. Had the
// width of 10 been used as given, the break would come after "bbbb".
TEST(LineTest, NarrowConsoleStillWrapsAtTwentyColumns) {
  platform::StringWriter w;
  Policy p = Policy::New(&w, &w, "auto").WithWidth(10);
  std::string got;
  render::line(p, got, "aaaa bbbb cccc dddd eeee", "", "");
  EXPECT_EQ(got, "aaaa bbbb cccc dddd\neeee\n");
}

// The 25-column word exceeds the limit of 20 but is not split, and the words around it go to lines
// of their own. The span that never closes is one word of 24 columns, spaces included, so it
// cannot join "and".
TEST(LineTest, OverlongWordStandsAloneAndUnmatchedBackquoteRunsToTheEnd) {
  platform::StringWriter w;
  Policy p = Policy::New(&w, &w, "auto").WithWidth(20);
  std::string got;
  render::line(p, got, "see averyveryveryverylongword and `an open span to the end", "", "");
  EXPECT_EQ(got, "see\naveryveryveryverylongword\nand\n`an open span to the end\n");
}

// Both calls append to the same string. The first has no words and leaves only its indent and a
// line end; the second loses its outer spaces and keeps one between the words.
TEST(LineTest, EmptyTextWritesTheIndentAndRunsOfSpacesCollapse) {
  platform::StringWriter w;
  Policy p = Policy::New(&w, &w, "auto");
  std::string got;
  render::line(p, got, "", "  ", "    ");
  render::line(p, got, "  a    b  ", "", "");
  EXPECT_EQ(got, "  \na b\n");
}

TEST(ConciseTest, HostileTextIsEscaped) {
  // A hex escape in a C++ literal runs on for as long as hex digits follow, so the text after \x07
  // must not begin with one; the r of "repo" ends it.
  Document doc = Empty("alter", "octo/\x1b]0;owned\x07repo");
  doc.Notices = {{"notice", "bidi \u202Egnp.exe"}};
  // The provenance is left empty so that the name, with its own special character, is used as the
  // label.
  Item it = Row("needs attention", "skip", "", "", "val\u009b2J", "reason \x1b[31mred", "name\u2066x");
  doc.Items = {it};
  doc.Guidance = {{1, "step \u200f done\n    code \x1b[1m line", GuidanceKind::Step}};
  platform::StringWriter out;
  Policy p = Policy::New(&out, &out, "auto");
  EXPECT_EQ(Render(p, doc),
            "vestak alter - octo/\\x1b]0;owned\\x07repo\n"
            "Results - confirmed changes only\n"
            "\n"
            "notice: bidi \\u202egnp.exe\n"
            "Needs attention\n"
            "  name\\u2066x: skip = val\\u009b2J\n"
            "    reason \\x1b[31mred\n"
            "\n"
            "1 need attention\n"
            "\n"
            "step \\u200f done\n"
            "    code \\x1b[1m line\n");
}

}  // namespace
}  // namespace vestak::output
