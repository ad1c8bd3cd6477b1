/*
 * Tests Measure on small project trees and measureDocument on a result built by hand. The Measure
 * tests fill a ConfinedTree, run the measure inside it and flatten the result to text through
 * measured, so that a test can assert on whole rows by substring. The document tests share sample,
 * once for its fields and once rendered against golden files at two terminal widths.
 */
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/inspect/confined_tree.hpp"
#include "internal/measure/measure.hpp"
#include "internal/output/outcome_testing.hpp"
#include "internal/output/policy.hpp"
#include "internal/output/section_testing.hpp"
#include "internal/platform/writer.hpp"
#include "test/support/pty.hpp"
#include "test/support/scoped_env.hpp"

namespace vestak::measure {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The trees name the same directory without the leading slash, as work/project.
constexpr const char* kProject = "/work/project";

// The rows of a measure of the confined project, one per line:
// "status path detail" for health rows, "~category path detail" for drift.
std::string measured(const inspect::ConfinedTree& tree) {
  // Errors come back as text too, so a test that expects rows shows the failure message when it
  // does not match.
  return tree.Run([] {
    Result<MeasureResult> r = Measure(kProject);
    if (!r.ok()) return "error: " + r.error().Message();
    std::string out = r->configExists ? "" : "no config\n";
    // A row without detail still ends in a space before the newline, which is why some expected
    // strings do too.
    for (const HealthResult& h : r->health) out += std::string(word(h.Status)) + " " + h.Path + " " + h.Detail + "\n";
    for (const DiffResult& d : r->drift)
      out += "~" + std::string(word(d.Category)) + " " + d.Path + " " + d.Detail + "\n";
    return out;
  });
}

// Adds a swatches list after the body. The list comes last and stays open, so a test can append
// further entries to the returned text, as the shell test does for .editorconfig.
std::string config(const std::string& body) {
  return body + "swatches:\n  - path: .vestak.yml\n    alteration: never\n";
}

// The ruff.toml directory would give a warning row if Python were enabled; without a config it is
// not looked at.
TEST(Measure, WithoutAConfigOnlyTheHealthRows) {
  inspect::ConfinedTree tree;
  tree.Add({{"work/project/README.md", "x"}, {"work/project/ruff.toml", "@dir"}});
  std::string out = measured(tree);
  EXPECT_THAT(out, ::testing::StartsWith("no config\nmissing .github/FUNDING.yml \n"));
  EXPECT_THAT(out, Not(HasSubstr("~")));
  EXPECT_THAT(out, Not(HasSubstr("ruff.toml")));
}

// Covers a policy found above the project and a swatch set to never. The SECURITY.md row at the
// end shows that unrelated drift survives the removal.
TEST(Measure, ShellPolicyRowsFollowTheConfiguration) {
  inspect::ConfinedTree tree;
  tree.Add({{"work/project/.vestak.yml",
             config("languages:\n  shell: true\n") + "  - path: .editorconfig\n    alteration: never\n"},
            {"work/.shellcheckrc", ""}});
  std::string out = measured(tree);
  EXPECT_THAT(out, HasSubstr("present .shellcheckrc existing Shell policy preserved: /work/.shellcheckrc\n"));
  // The leading newline ties each match to the start of a row, so a mention of .editorconfig
  // inside another row's detail would not count.
  for (const char* status : {"missing", "warning", "present"}) {
    EXPECT_THAT(out, Not(HasSubstr(std::string("\n") + status + " .editorconfig"))) << status;
  }
  EXPECT_THAT(out, Not(HasSubstr("~not-configured .shellcheckrc")));
  EXPECT_THAT(out, HasSubstr("~not-configured SECURITY.md"));
}

// The two shell files part ways here: .shellcheckrc needs adoption and becomes a warning, while
// .editorconfig has no reason, so it is missing and keeps its drift row.
TEST(Measure, AShellStarterWithoutAnyRcFileNeedsAPerson) {
  inspect::ConfinedTree tree;
  tree.Add({{"work/project/.vestak.yml", config("languages:\n  shell: true\n")}});
  std::string out = measured(tree);
  EXPECT_THAT(out, HasSubstr("warning .shellcheckrc Shell manual adoption required for .shellcheckrc: native rc"));
  EXPECT_THAT(out, HasSubstr("missing .editorconfig \n"));
  EXPECT_THAT(out, HasSubstr("~not-configured .editorconfig"));
}

// The first tree has a directory in place of ruff.toml, which fails the check of the file itself.
// The second has only a conflicting pyproject.toml, where the inspector's reason decides the row.
TEST(Measure, PythonPolicyFilesAreLookedAtThemselves) {
  inspect::ConfinedTree unsafe;
  unsafe.Add({{"work/project/.vestak.yml", config("languages:\n  python: true\n")}, {"work/project/ruff.toml", "@dir"}});
  std::string out = measured(unsafe);
  EXPECT_THAT(out, HasSubstr("warning ruff.toml unsafe Python policy \"ruff.toml\"; replace it with a regular file, "
                             "not a directory or symlink\n"));
  // The same directory stops the inspection for Pyright: a row, no failure.
  EXPECT_THAT(out, HasSubstr("warning pyrightconfig.json python policy \"/work/project/ruff.toml\" must be a regular "
                             "file, not a symlink\n"));

  inspect::ConfinedTree conflict;
  conflict.Add({{"work/project/.vestak.yml", config("languages:\n  python: true\n")},
                {"work/project/pyproject.toml", "[tool.mypy]\n"}});
  out = measured(conflict);
  EXPECT_THAT(out, HasSubstr("warning pyrightconfig.json Python adoption required; conflicting policy preserved: "
                             "/work/project/pyproject.toml\n"));
  // The conflict reason clears the drift row although pyrightconfig.json does not exist; ruff.toml
  // has no reason and keeps its own.
  EXPECT_THAT(out, Not(HasSubstr("~not-configured pyrightconfig.json")));
  EXPECT_THAT(out, HasSubstr("missing ruff.toml \n"));
  EXPECT_THAT(out, HasSubstr("~not-configured ruff.toml"));
}

// The image is the same single byte throughout, far too short for a PNG header. It goes unnoticed
// until social is enabled, and is then reported as invalid.
TEST(Measure, TheImageIsOnlyLookedAtWithSocialOrPages) {
  inspect::ConfinedTree tree;
  tree.Add({{"work/project/.vestak.yml", config("pages:\n  enabled: false\n")}, {"work/project/pages/og.png", "x"}});
  EXPECT_THAT(measured(tree), Not(HasSubstr("og.png")));
  tree.Add({{"work/project/.vestak.yml", config("social:\n  enabled: true\n")}});
  EXPECT_THAT(measured(tree), HasSubstr("warning pages/og.png (invalid PNG)\n"));
}

TEST(Measure, AConfigThatCannotBeLoadedIsAnError) {
  inspect::ConfinedTree tree;
  // The bracket is left open, so the file exists but does not parse as YAML.
  tree.Add({{"work/project/.vestak.yml", "swatches: [\n"}});
  EXPECT_THAT(measured(tree), ::testing::StartsWith("error: loading config: "));
}

// Four health rows and one drift row, with two of the five present. The golden files are rendered
// from these rows, so a change here changes them as well.
MeasureResult sample() {
  MeasureResult r;
  r.configExists = true;
  r.health = {{"SECURITY.md", HealthStatus::Missing, ""},
              {"LICENSE", HealthStatus::Warning, "(contains unresolved placeholders)"},
              {".github/FUNDING.yml", HealthStatus::Present, ""},
              {"CONTRIBUTING.md", HealthStatus::Present, ""}};
  r.drift = {{".github/dependabot.yml", DiffCategory::ModeDiffers, "(config: first-fit, default: always)"}};
  return r;
}

TEST(MeasureDocument, MakesOneItemPerRow) {
  output::Document doc = measureDocument("project", sample());
  EXPECT_EQ(doc.Command, "measure");
  EXPECT_EQ(doc.Context, "project");
  ASSERT_EQ(doc.Items.size(), 5u);
  EXPECT_EQ(doc.Items[0].Domain, "Files");
  EXPECT_EQ(doc.Items[0].Category, "Community health");
  EXPECT_EQ(doc.Items[0].Outcome, "needs attention");
  EXPECT_EQ(doc.Items[2].Outcome, "already matches");
  // The four health items fill indexes 0 to 3, so the first drift item is at 4.
  EXPECT_EQ(doc.Items[4].Domain, "Configuration");
  EXPECT_EQ(doc.Items[4].Action, "mode-differs");
  EXPECT_EQ(doc.Summary.Attention, 3);
  EXPECT_EQ(doc.Summary.Unchanged, 2);
  EXPECT_TRUE(doc.Notices.empty());
  // A default result has configExists false, which is enough to bring out the notice and the
  // guidance step.
  MeasureResult none;
  output::Document bare = measureDocument("project", none);
  ASSERT_EQ(bare.Notices.size(), 1u);
  EXPECT_EQ(bare.Notices[0].Text, "No .vestak.yml found.");
  ASSERT_EQ(bare.Guidance.size(), 1u);
  EXPECT_EQ(bare.Guidance[0].Text, "Run `vestak fit <path>` to initialise.");
}

// Uses EXPECT because ASSERT cannot return from a function with a value. A missing file yields an
// empty string, so the comparison in the caller fails too.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/internal/measure/testdata/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing golden " << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(MeasureDocument, RendersRichAtWidths60And100) {
  // Fixes the terminal, colour and locale variables, so that the rendering does not depend on the
  // shell that runs the tests.
  testsupport::ScopedEnv env;
  env.Set("TERM", "xterm");
  env.Set("NO_COLOR", nullptr);
  env.Set("LC_ALL", "C");
  env.Set("LC_CTYPE", nullptr);
  env.Set("LANG", nullptr);
  for (unsigned short width : {60, 100}) {
    testsupport::PseudoTerminal pty(width);
    platform::FdWriter w(pty.fd());
    output::Policy p = output::Policy::New(&w, &w, "auto", {output::WithColor("never")});
    // Without the rich layout the comparison below would mean nothing, so the test stops here.
    ASSERT_TRUE(p.Rich());
    EXPECT_EQ(output::Render(p, measureDocument("project", sample())),
              golden("rich_measure_" + std::to_string(width) + ".txt"))
        << width;
  }
}

}  // namespace
}  // namespace vestak::measure
