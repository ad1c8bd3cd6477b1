/*
 * Forces the race in which another file takes the destination after the inspection passed but
 * before the create finishes. A publish hook plants the rival file, and the test then checks the
 * outcome, the bytes on disk and the directory listing.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/inspect/confined_tree.hpp"
#include "internal/inspect/shell_starter.hpp"

namespace vestak::inspect {
namespace {

TEST(ApplyShellStarter, AFileThatAppearsBeforeTheCreateIsKept) {
  ConfinedTree tree;
  tree.Add({{"work/project", "@dir"}});
  std::string got = tree.Run([] {
    Result<platform::RootFS> root = platform::RootFS::Open("/work/project");
    if (!root.ok()) return root.error().Message();
    files::publishHooks hooks;
    // This runs inside the publish step, when the inspection has already found no file, so only
    // the create-only rule can still protect "theirs".
    hooks.beforeRename = [](std::string_view) {
      std::ofstream("/work/project/.editorconfig") << "theirs\n";
      return Error();
    };
    Result<shellStarterOutcome> done = applyShellStarter(*root, ".editorconfig", "ours\n", true, hooks);
    if (!done.ok()) return "error: " + done.error().Message();
    std::ifstream in("/work/project/.editorconfig");
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Joins the outcome, the reason and the file's bytes, so one comparison covers them.
    return std::string(done->skipped ? "skipped|" : "created|") + done->reason + "|" + now;
  });
  EXPECT_EQ(got, "skipped|existing shared settings preserved|theirs\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tree.dir().Join("work/project"))) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{".editorconfig"}) << "no temporary file is left";
}

}  // namespace
}  // namespace vestak::inspect
