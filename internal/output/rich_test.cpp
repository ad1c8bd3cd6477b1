// Golden tests of the rich terminal report on a real pseudo-terminal.

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "internal/output/document.hpp"
#include "internal/output/outcome_testing.hpp"
#include "internal/output/render.hpp"
#include "internal/platform/writer.hpp"
#include "internal/termtext/ansi.hpp"
#include "test/support/pty.hpp"
#include "test/support/scoped_env.hpp"

namespace vestak::output {
namespace {

using testsupport::ScopedEnv;

// Reads in binary mode so that the comparison is byte for byte, line feeds included. A missing
// file is reported but does not stop the test; the empty text returned then fails the caller's
// comparison as well.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/internal/output/testdata/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing golden " << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The category must be one of the words in kSectionWords, where the empty word stands for no
// section; value() relies on the lookup having found it. The last three texts default to empty, so
// file rows can stop at the provenance.
Item Row(std::string domain, std::string_view category, std::string outcome, std::string action, std::string name,
         std::string provenance, std::string before = "", std::string after = "", std::string reason = "") {
  Item it;
  it.Domain = std::move(domain);
  it.Category = kSectionWords.find(category).value();
  it.Outcome = outcomeNamed(outcome);
  it.Action = std::move(action);
  it.Name = std::move(name);
  it.Provenance = std::move(provenance);
  it.Before = std::move(before);
  it.After = std::move(after);
  it.Reason = std::move(reason);
  return it;
}

// Mixes the row shapes a preview can hold. Its nine rows are one needing attention, one preserved
// and seven alterations, one of them a reapply with the same value before and after. The summary
// therefore counts 1 reapply request, 6 alterations, 1 need attention and 1 preserved.
Document BasteDocument() {
  Document doc;
  doc.Command = "baste";
  doc.Context = "octo/demo";
  Item topics = Row("Repository", "Settings", "alteration", "set", "topics", "repository.topics", "cli",
                    "cli, templates, github");
  // A list value is given twice, as joined text in the row and as separate elements here.
  topics.BeforeItems = {"cli"};
  topics.AfterItems = {"cli", "templates", "github"};
  // The value of DEPLOY_URL has 20 + 70 = 90 characters, more than the widest terminal used in
  // these tests, so its row cannot fit on one line.
  doc.Items = {
      Row("Repository", "Security", "needs attention", "skip", "secret scanning", "repository.secret_scanning", "",
          "enabled", "insufficient scope: admin rights required"),
      Row("Repository", "Settings", "alteration", "set", "has wiki", "repository.has_wiki", "false", "true"),
      Row("Repository", "Security", "alteration", "set", "vulnerability alerts",
          "repository.vulnerability_alerts_enabled", "false", "true"),
      Row("Ruleset", "Branch rules", "alteration", "reapply", "required approving review count",
          "ruleset.rules.pull_request.parameters.required_approving_review_count", "1", "1"),
      Row("Labels", "", "alteration", "create", "bug", "label.bug", "", "d73a4a"),
      Row("Files", "", "alteration", "update", ".github/workflows/build.yml", ".github/workflows/build.yml"),
      Row("Files", "", "preserved by policy", "preserve", ".editorconfig", ".editorconfig", "", "",
          "first-fit, exists"),
      topics,
      Row("Variables", "", "alteration", "set", "DEPLOY_URL", "variable.DEPLOY_URL", "",
          "https://example.com/" + std::string(70, 'a')),
  };
  // Covers both places guidance can land: the fallback belongs in the Next panel, the note and the
  // adoption under the additional guidance. The second line of the adoption is there to be cut
  // unless the run is verbose.
  doc.Guidance = {
      {1000, "Review the preview, then run `vestak alter`.", GuidanceKind::Fallback},
      {1, "Wiki pages are published by the `wiki` workflow.", GuidanceKind::Note},
      {2, "Adopt the shared Just recipes.\nMove recipes into just/local.just.", GuidanceKind::Adoption},
  };
  return doc;
}

// Gives the verbose report one domain with changes, one with just a matching row and one with just
// preserved rows. Without guidance entries the report ends after its panels.
Document VerboseAlterDocument() {
  Document doc;
  doc.Command = "alter";
  doc.Context = "octo/demo";
  doc.Items = {
      Row("Ruleset", "Branch rules", "applied", "set", "required approving review count",
          "ruleset.rules.pull_request.parameters.required_approving_review_count", "1", "2"),
      Row("Ruleset", "Branch rules", "applied", "set", "dismiss stale reviews on push",
          "ruleset.rules.pull_request.parameters.dismiss_stale_reviews_on_push", "false", "true"),
      Row("Repository", "Settings", "already matches", "match", "has wiki", "repository.has_wiki", "true", "true"),
      Row("Files", "", "preserved by policy", "preserve", ".editorconfig", ".editorconfig", "", "",
          "first-fit, exists"),
      Row("Files", "", "preserved by policy", "preserve", ".gitignore", ".gitignore", "", "", "first-fit, exists"),
  };
  return doc;
}

class RichTest : public ::testing::Test {
 protected:
  // Pins the variables that could change the terminal's abilities or colours, so the result does
  // not depend on the shell that starts the tests. ASCII is the default; a test wanting Unicode
  // must switch before it calls RenderAt.
  void SetUp() override {
    env_.Set("TERM", "xterm-256color");
    env_.Set("NO_COLOR", nullptr);
    Ascii(true);
  }
  // LC_ALL outranks LC_CTYPE and LANG under POSIX, so it alone picks the character set; the other
  // two are cleared to leave no second source.
  void Ascii(bool ascii) {
    env_.Set("LC_ALL", ascii ? "C" : "C.UTF-8");
    env_.Set("LC_CTYPE", nullptr);
    env_.Set("LANG", nullptr);
  }
  // A rich policy on a pseudo-terminal of the given width.
  std::string RenderAt(unsigned short width, const Document& doc, std::vector<Option> options) {
    // The terminal must stay open while the writer uses its descriptor, and the writer must
    // outlive the policy that is given its address. The two checks confirm that the rich form and
    // the requested width are really in effect before the text is compared.
    testsupport::PseudoTerminal pty(width);
    platform::FdWriter w(pty.fd());
    Policy p = Policy::New(&w, &w, "auto", options);
    EXPECT_TRUE(p.Rich());
    EXPECT_EQ(p.width(), width);
    return Render(p, doc);
  }

  ScopedEnv env_;
};

TEST_F(RichTest, BasteAtWidth80) {
  std::string got = RenderAt(80, BasteDocument(), {WithColor("never")});
  EXPECT_EQ(got, Golden("rich_baste_80.txt"));
  // The header fills the terminal exactly: 12 columns for the command, 59 spaces and 9 for the
  // context make 80.
  std::string header = got.substr(0, got.find('\n'));
  EXPECT_EQ(termtext::LineWidth(header), 80u);
}

TEST_F(RichTest, BasteAtWidth60IsBoxedForAnInnerWidthOf56) {
  EXPECT_EQ(RenderAt(60, BasteDocument(), {WithColor("never")}), Golden("rich_baste_60.txt"));
}

TEST_F(RichTest, BasteAtWidth59IsNeverBoxed) {
  std::string got = RenderAt(59, BasteDocument(), {WithColor("never")});
  EXPECT_EQ(got, Golden("rich_baste_59.txt"));
  // In ASCII mode a box corner would show up as "+-". The search for "details" is case-sensitive,
  // so the closing "Details:" hint does not trip it.
  EXPECT_EQ(got.find("+-"), std::string::npos);
  EXPECT_EQ(got.find("details"), std::string::npos);
}

TEST_F(RichTest, VerboseApplyRunInUnicode) {
  // The locale has to change before RenderAt, since the policy is built there.
  Ascii(false);
  EXPECT_EQ(RenderAt(80, VerboseAlterDocument(), {WithColor("never"), WithVerbose(true)}),
            Golden("rich_alter_verbose_80.txt"));
}

// The Security rows come from two domains, Repository and Actions, and must share one panel, while
// the Settings row stays under Repository. The adoption keeps its second line because the run is
// verbose.
TEST_F(RichTest, VerboseGathersSecurityRowsAndPutsNoticesAfterTheSummary) {
  Document doc;
  doc.Command = "alter";
  doc.Context = "o/r";
  doc.Notices = {{"notice", "using defaults"}};
  doc.Items = {
      Row("Repository", "Security", "already matches", "match", "secret scanning", "repository.secret_scanning",
          "enabled", "enabled"),
      Row("Actions", "Security", "applied", "set", "default workflow permissions",
          "actions.default_workflow_permissions", "write", "read"),
      Row("Repository", "Settings", "already matches", "match", "has wiki", "repository.has_wiki", "true", "true"),
      Row("Files", "", "applied", "copy", ".github/CODEOWNERS", ".github/CODEOWNERS"),
  };
  doc.Guidance = {{1, "Commit the files:\n    git add .github", GuidanceKind::Step},
                  {2, "Adopt recipes.\nStep two.", GuidanceKind::Adoption}};
  EXPECT_EQ(RenderAt(80, doc, {WithColor("never"), WithVerbose(true)}), Golden("rich_alter_security_80.txt"));
}

// Styling must not move a word or a line break. Widths 59 and 60 lie on either side of the limit
// for boxes, and the inequality check keeps the test from passing when no colour was produced at
// all.
TEST_F(RichTest, ColourOnEqualsColourOffOnceEscapesAreStripped) {
  struct {
    unsigned short width;
    Document doc;
    bool verbose;
  } cases[] = {
      {59, BasteDocument(), false}, {60, BasteDocument(), false}, {80, BasteDocument(), false},
      {80, BasteDocument(), true},  {80, VerboseAlterDocument(), true},
  };
  for (const auto& c : cases) {
    std::string plain = RenderAt(c.width, c.doc, {WithColor("never"), WithVerbose(c.verbose)});
    std::string coloured = RenderAt(c.width, c.doc, {WithColor("always"), WithVerbose(c.verbose)});
    EXPECT_NE(coloured, plain) << "no colour at width " << c.width;
    EXPECT_EQ(termtext::StripANSI(coloured), plain) << "width " << c.width;
  }
}

TEST_F(RichTest, ColouredBadgeIsReverseVideoAndRestPlain) {
  std::string got = RenderAt(80, BasteDocument(), {WithColor("always")});
  // Skips the header line, then cuts at the next line feed to leave just the badge. Code 1 is
  // bold, 7 is reverse video and 0 resets both before the plain words.
  std::string badge = got.substr(got.find('\n') + 1);
  badge = badge.substr(0, badge.find('\n'));
  EXPECT_EQ(badge, "\x1b[1;7m[PREVIEW]\x1b[0m No changes made");
}

TEST_F(RichTest, LongContextMovesToTheNextLine) {
  Document doc;
  doc.Command = "alter";
  doc.Context = std::string(20, 'c');
  // At width 33 the gap is 33 - 12 - 20 = 1, one short of the minimum. The 34 characters compared
  // are both lines with their line feeds.
  EXPECT_EQ(RenderAt(33, doc, {WithColor("never")}).substr(0, 34),
            "vestak alter\n" + std::string(20, 'c') + "\n");
  // Two columns of gap are enough for one line.
  EXPECT_EQ(RenderAt(34, doc, {WithColor("never")}).substr(0, 35),
            "vestak alter  " + std::string(20, 'c') + "\n");
}

TEST_F(RichTest, SocialHasNoBadgeAndEmptyReportSaysNoResults) {
  Document doc;
  doc.Command = "social";
  doc.Context = "demo";
  // The gap is 30 - 13 - 4 = 13 spaces. With no badge, the blank line follows the header directly,
  // and an empty item list also drops the Details hint.
  EXPECT_EQ(RenderAt(30, doc, {WithColor("never")}),
            "vestak social             demo\n"
            "\n"
            "No results.\n");
}

TEST_F(RichTest, DocketShowsIdentityPanelAndNarrowSummaryWraps) {
  Document doc;
  doc.Command = "docket";
  doc.Context = "octo/demo";
  doc.Items = {
      Row("Identity", "", "already matches", "match", "User", "", "", "octocat"),
      Row("Identity", "", "already matches", "match", "Repository", "", "", "octo/demo"),
  };
  // Matching rows get a panel outside verbose runs just for docket, and the summary still counts
  // them as unchanged. The width of 59 keeps the panel unboxed, so it prints as a plain title with
  // its rows.
  EXPECT_EQ(RenderAt(59, doc, {WithColor("never")}),
            "vestak docket                                     octo/demo\n"
            "[READ-ONLY] Inspection only\n"
            "\n"
            "Identity\n"
            "User = octocat\n"
            "Repository = octo/demo\n"
            "\n"
            "2 unchanged\n"
            "Details: `vestak docket --verbose`\n");
}

TEST_F(RichTest, SummaryPartsFlowOntoNewLines) {
  Document doc;
  doc.Command = "baste";
  doc.Items = {
      Row("Files", "", "alteration", "update", "a", "a"),
      Row("Files", "", "alteration", "update", "b", "b"),
      Row("Ruleset", "", "alteration", "reapply", "c", "c", "", "x"),
  };
  // renderTerminal is called directly because a string writer is no terminal; the width is forced
  // to 20 so that the two parts cannot share a line.
  platform::StringWriter w;
  Policy p = Policy::New(&w, &w, "auto").WithWidth(20);
  // The summary block of the rich form, laid out on its own.
  std::string full = render::renderTerminal(p, doc);
  EXPECT_NE(full.find("1 reapply request,\n2 alterations\n"), std::string::npos) << full;
}

TEST_F(RichTest, HostileTextIsEscapedInEveryPart) {
  Document doc;
  doc.Command = "alter";
  doc.Context = "octo/\x1b[2Jrepo";
  doc.Notices = {{"warning", "text \u202e reversed"}};
  Item att = Row("Repo\x1b[31m", "", "needs attention", "skip\u009b", "na\x1bme", "", "", "v\u2066al", "why\u0085");
  Item list = Row("Repository", "Settings", "alteration", "set", "topics", "repository.topics", "old\x07", "new");
  list.BeforeItems = {"old\x07"};
  list.AfterItems = {"n\x1b]0;x\x07", "ok"};
  // The value is over 100 characters long, wider than both terminals tried below, so escaping is
  // also checked on text that does not fit its row.
  Item wide = Row("Files", "", "applied", "copy", "big\x1b", "", "", std::string(100, 'z') + "\u200e");
  doc.Items = {att, list, wide};
  doc.Guidance = {{1, "Run \u200f:\n    echo \x1b[1m\tx", GuidanceKind::Step},
                  {2, "note \u009b", GuidanceKind::Note}};
  // Both forms at a width without boxes and one with them, so each layout path has to escape its
  // text.
  for (bool verbose : {false, true}) {
    for (unsigned short width : {59, 80}) {
      std::string got = RenderAt(width, doc, {WithColor("never"), WithVerbose(verbose)});
      EXPECT_EQ(got.find('\x1b'), std::string::npos) << got;
      EXPECT_EQ(got.find('\x07'), std::string::npos) << got;
      EXPECT_EQ(got.find("\u009b"), std::string::npos) << got;
      EXPECT_EQ(got.find("\u0085"), std::string::npos) << got;
      EXPECT_EQ(got.find("\u202e"), std::string::npos) << got;
      EXPECT_EQ(got.find("\u2066"), std::string::npos) << got;
      EXPECT_EQ(got.find("\u200f"), std::string::npos) << got;
      // From here on the escaped spelling must be visible, which shows that the characters were
      // replaced and not silently dropped. In the guidance code line the tab itself survives while
      // the escape character next to it is spelled out.
      EXPECT_NE(got.find("octo/\\x1b[2Jrepo"), std::string::npos) << got;
      EXPECT_NE(got.find("na\\x1bme"), std::string::npos) << got;
      EXPECT_NE(got.find("v\\u2066al"), std::string::npos) << got;
      EXPECT_NE(got.find("n\\x1b]0;x\\x07"), std::string::npos) << got;
      EXPECT_NE(got.find("echo \\x1b[1m\tx"), std::string::npos) << got;
    }
  }
  // With colour on, the only escape sequences are the styling ones.
  std::string coloured = RenderAt(80, doc, {WithColor("always")});
  // A raw sequence that slipped through in the coloured run would be stripped here, leaving less
  // text than the spelled-out form of the plain run.
  EXPECT_EQ(termtext::StripANSI(coloured), RenderAt(80, doc, {WithColor("never")}));
}

}  // namespace
}  // namespace vestak::output
