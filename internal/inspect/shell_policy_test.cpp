/*
 * Checks the decisions of InspectShellPolicy against small file trees built in a ConfinedTree.
 * Each tree is filled first, then the call runs inside tree.Run, where "work/project" is seen as
 * "/work/project". The outcome is flattened to one string of reason and two flags, so a single
 * comparison covers all three. A table holds the cases that need only files and links; permissions
 * and project path resolution have tests of their own.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/inspect/confined_tree.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::inspect {
namespace {

constexpr const char* kProject = "/work/project";

// Builds the flattened form of a warning, so it must match both the wording in shellPolicyWarning
// and the layout of show.
std::string adopt(const std::string& path, const std::string& detail, bool present = false) {
  return "Shell manual adoption required for " + path + ": " + detail + ". Existing files stay unchanged|adopt|" +
         (present ? "present" : "-");
}
std::string kept(const std::string& path) { return "existing Shell policy preserved: " + path + "|-|present"; }

// An outcome without reason or flags becomes "|-|-", which is what the table expects when nothing
// objects.
std::string show(const Result<ShellPolicy>& p) {
  if (!p.ok()) return "error: " + p.error().Message();
  return p->Reason + "|" + (p->AdoptionRequired ? "adopt" : "-") + "|" + (p->Present ? "present" : "-");
}

const std::string kNative = "native rc lookup needs manual verification on Windows or with SHELLCHECK_OPTS";

struct ShellCase {
  const char* name;
  std::vector<ConfinedTree::Entry> tree;
  const char* swatch;
  std::string outcome;
};

// Makes the test framework print a case by its name instead of dumping its members.
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellPolicyTest : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellPolicyTest, Decides) {
  const ShellCase& c = GetParam();
  ConfinedTree tree;
  // The project directory is created even for cases with no files in it; otherwise realpath would
  // fail and hide the decision under test.
  tree.Add({{"work/project", "@dir"}});
  tree.Add(c.tree);
  EXPECT_EQ(tree.Run([&] { return show(InspectShellPolicy(kProject, c.swatch)); }), c.outcome);
}

std::string shipped() { return *swatch::Content(".editorconfig"); }

// Tree entries are relative to the tree's root, expected paths absolute. The oversized file has
// 1048577 bytes, one more than 1 MiB (1048576). OtherPath places a link where an rc lookup would
// refuse it, showing that an unrelated name returns before the disk is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellPolicyTest,
    ::testing::Values(
        ShellCase{"RcFileInAParent", {{"work/.shellcheckrc", "disable=SC1091\n"}}, ".shellcheckrc",
                  kept("/work/.shellcheckrc")},
        ShellCase{"PlainRcNameAtTheRoot", {{"shellcheckrc", ""}}, ".shellcheckrc", kept("/shellcheckrc")},
        ShellCase{"NoRcFileAnywhere", {}, ".shellcheckrc", adopt(".shellcheckrc", kNative)},
        ShellCase{"RcFileIsALink", {{"work/project/.shellcheckrc", "@link:/rc"}, {"rc", ""}}, ".shellcheckrc",
                  adopt("/work/project/.shellcheckrc", "cannot safely inspect a readable regular file")},
        ShellCase{"ParentEditorConfigLink", {{"work/.editorconfig", "@link:/e"}, {"e", "root = true\n"}},
                  ".editorconfig", adopt("/work/.editorconfig", "cannot safely inspect a readable regular file")},
        ShellCase{"ParentEditorConfigIsIgnored", {{"work/.editorconfig", "root = true\n"}}, ".editorconfig", "|-|-"},
        ShellCase{"OwnEditorConfigAsShipped", {{"work/project/.editorconfig", shipped()}}, ".editorconfig",
                  kept("/work/project/.editorconfig")},
        ShellCase{"OwnEditorConfigEdited", {{"work/project/.editorconfig", shipped() + " "}}, ".editorconfig",
                  adopt("/work/project/.editorconfig", "shared EditorConfig needs manual review of the Shell section",
                        true)},
        ShellCase{"OversizedRcFile", {{"work/.shellcheckrc", std::string(1048577, '#')}}, ".shellcheckrc",
                  adopt("/work/.shellcheckrc", "the file exceeds the 1 MiB inspection limit")},
        ShellCase{"OtherPath", {{"work/.shellcheckrc", "@link:/x"}}, "ruff.toml", "|-|-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShellPolicy, AParentWithoutSearchPermissionNeedsAPerson) {
  ConfinedTree tree;
  tree.Add({{"work/project", "@dir"}});
  // Mode 0600 has no search bit. The refusal names the project's own candidate because "work" is
  // already among the parents of the first file probed.
  tree.Chmod("work", 0600);
  EXPECT_EQ(tree.Run([] { return show(InspectShellPolicy(kProject, ".shellcheckrc")); }),
            adopt("/work/project/.shellcheckrc", "cannot safely inspect an accessible policy parent"));
  // Gives the search bit back so that the directory can be entered normally again.
  tree.Chmod("work", 0755);
}

TEST(ShellPolicy, TheProjectIsResolvedThroughItsLinks) {
  ConfinedTree tree;
  // The expected path starts with /real, which shows that the walk begins at the link's target and
  // not at /link.
  tree.Add({{"real/project/.shellcheckrc", ""}, {"link", "@link:/real/project"}});
  EXPECT_EQ(tree.Run([] { return show(InspectShellPolicy("/link", ".shellcheckrc")); }),
            kept("/real/project/.shellcheckrc"));
  // A path that cannot be resolved is reported as it was given.
  EXPECT_EQ(tree.Run([] { return show(InspectShellPolicy("/missing", ".editorconfig")); }),
            adopt("/missing", "cannot resolve project directory"));
}

}  // namespace
}  // namespace vestak::inspect
