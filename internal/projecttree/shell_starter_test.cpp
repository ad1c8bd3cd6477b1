/*
 * Checks the Shell starter handler inside a confined file tree, where the policy lookup can be
 * given files above the project. The helper folds each run into one string,
 * `category|reason|state`, so a single comparison covers the row and the file left behind.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/inspect/confined_tree.hpp"
#include "internal/projecttree/shell_starter.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::projecttree {
namespace {

// Runs the starter on /work/project of a confined tree and shows its row
// and what then stands at the destination.
std::string starter(const inspect::ConfinedTree& tree, const char* path, stage::ApplyMode mode) {
  // The whole body runs inside the tree, because `/work/project` is a path of that tree.
  return tree.Run([&] {
    Result<platform::RootFS> root = platform::RootFS::Open("/work/project");
    if (!root.ok()) return "open: " + root.error().Message();
    Result<std::string> content = swatch::Content(path);
    Result<stage::SwatchResult> row = processShellStarter(*root, path, swatch::AlterationMode::Always, *content, mode);
    if (!row.ok()) return "error: " + row.error().Message();
    // Reads up to 1 << 20 = 1,048,576 bytes; any failure to read shows as "missing".
    Result<std::string> now = root->ReadFileLimited(path, 1 << 20);
    std::string state = !now.ok() ? "missing" : *now == *content ? "shipped" : "other";
    return std::string(stage::word(row->Category)) + "|" + row->Reason.text() + "|" + state;
  });
}

TEST(ShellStarter, AnEditorConfigIsCreatedOnceAndThenPreserved) {
  inspect::ConfinedTree tree;
  // The `.editorconfig` one level up does not keep the project from getting its own.
  tree.Add({{"work/project", "@dir"}, {"work/.editorconfig", "root = true\n"}});
  EXPECT_EQ(starter(tree, ".editorconfig", stage::ApplyMode::ModePreview), "would copy||missing");
  EXPECT_EQ(starter(tree, ".editorconfig", stage::ApplyMode::ModeApply), "would copy||shipped");
  // The file created by the apply now counts as existing policy, and a recut leaves it alone too.
  EXPECT_EQ(starter(tree, ".editorconfig", stage::ApplyMode::ModeRecut),
            "skipped|existing Shell policy preserved: /work/project/.editorconfig|shipped");
}

TEST(ShellStarter, AnEditedEditorConfigIsNeverOverwritten) {
  inspect::ConfinedTree tree;
  // Differs from the shipped text, so "other" at the end proves it was not overwritten.
  tree.Add({{"work/project/.editorconfig", "root = true\n"}});
  EXPECT_EQ(starter(tree, ".editorconfig", stage::ApplyMode::ModeRecut),
            "skipped|Shell manual adoption required for /work/project/.editorconfig: shared EditorConfig needs "
            "manual review of the Shell section. Existing files stay unchanged|other");
}

TEST(ShellStarter, AShellCheckStarterWaitsForAPersonWithoutAnRcFile) {
  inspect::ConfinedTree tree;
  tree.Add({{"work/project", "@dir"}});
  EXPECT_EQ(starter(tree, ".shellcheckrc", stage::ApplyMode::ModeApply),
            "skipped|Shell manual adoption required for .shellcheckrc: native rc lookup needs manual verification on "
            "Windows or with SHELLCHECK_OPTS. Existing files stay unchanged|missing");
  // Placed at the root of the tree, above the project: the reason changes from manual adoption to
  // preserved policy, and still nothing is created.
  tree.Add({{".shellcheckrc", "disable=SC2034\n"}});
  EXPECT_EQ(starter(tree, ".shellcheckrc", stage::ApplyMode::ModeApply),
            "skipped|existing Shell policy preserved: /.shellcheckrc|missing");
}

}  // namespace
}  // namespace vestak::projecttree
