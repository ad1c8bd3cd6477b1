/*
 * Runs the apply step against real temporary directories. The tests plan first, then disturb the
 * project either directly or from a publish hook, and compare three things: the error, the list of
 * changes and what is left on disk. Owned files are built with a marker line for their own path,
 * which lets a test choose whether the planner may replace a file.
 */
#include <dirent.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/managed/apply.hpp"
#include "internal/managed/preflight.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/stage/marker.hpp"

namespace vestak::managed {
namespace {

using Op = managedOperation;

class ManagedApplyTest : public files::RootedDirTest {
 protected:
  // The marker depends on the path, so the same body under two names gives two different contents.
  static std::string owned(const std::string& path, const std::string& body) {
    return stage::managedMarker(path) + "\n" + body;
  }
  // A helper that returns a value can't use ASSERT, so a failed preflight is recorded and an empty
  // plan returned; the caller's later expectations then fail too instead of reading an error as a
  // plan.
  managedPlan plan(std::vector<managedSelection> selections, const managedRenderedFiles& rendered) {
    Result<managedPlan> p = preflightManagedFiles(dir_.path(), selections, rendered);
    EXPECT_TRUE(p.ok()) << p.error().Message();
    return p.ok() ? *p : managedPlan{};
  }
  // Every ".tmp-" name left anywhere below the project.
  std::vector<std::string> temporaries() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
      if (e.path().filename().string().find(".tmp-") != std::string::npos) out.push_back(e.path());
    }
    return out;
  }
  // Flattened to pairs because managedApplyResult has no equality operator, while pairs compare
  // and print in EXPECT_EQ.
  std::vector<std::pair<std::string, Op>> results(const managedApplyOutcome& o) {
    std::vector<std::pair<std::string, Op>> out;
    for (const managedApplyResult& r : o.value) out.emplace_back(r.Path, r.Operation);
    return out;
  }
};

TEST_F(ManagedApplyTest, WritesAndRemovalsComeInTheManagedOrder) {
  // Seeded with its marker so that the disabled selection has an owned file to remove.
  dir_.WriteFile("just/rust.just", owned("just/rust.just", ""));
  managedRenderedFiles rendered = {{"just/loader.just", owned("just/loader.just", "loader\n")},
                                   {"just/vestak.just", owned("just/vestak.just", "core\n")},
                                   {".mcp.json", "{}\n"}};
  // Given in a different order from the expected results: rust.just is first here and last there,
  // so the order checked below can't come from the input.
  managedPlan p = plan({testing::selection("just/rust.just", false), testing::selection("just/vestak.just"), testing::selection(".mcp.json"),
                        testing::selection("just/loader.just")},
                       rendered);
  managedApplyOutcome done = applyManagedFiles(dir_.path(), p);
  ASSERT_FALSE(done.err) << done.err.Message();
  EXPECT_EQ(results(done), (std::vector<std::pair<std::string, Op>>{{"just/loader.just", Op::Write},
                                                                     {".mcp.json", Op::Write},
                                                                     {"just/vestak.just", Op::Write},
                                                                     {"just/rust.just", Op::Remove}}));
  EXPECT_EQ(dir_.ReadFile("just/vestak.just"), rendered.at("just/vestak.just"));
  EXPECT_FALSE(dir_.Exists("just/rust.just"));
  EXPECT_EQ(Mode(".mcp.json"), 0644u);
  // A plan of nothing but none and preserve changes nothing.
  managedApplyOutcome again = applyManagedFiles(dir_.path(), plan({testing::selection("just/vestak.just"), testing::selection(".mcp.json")},
                                                                  rendered));
  EXPECT_FALSE(again.err);
  EXPECT_TRUE(again.value.empty());
}

TEST_F(ManagedApplyTest, WhatChangedSincePlanningDecidesRightBeforeEachWrite) {
  const std::string core = "just/vestak.just";
  dir_.WriteFile(core, owned(core, "old\n"));
  dir_.WriteFile("just/rust.just", owned("just/rust.just", ""));
  managedRenderedFiles rendered = {{core, owned(core, "new\n")}, {"justfile", "import 'just/loader.just'\n"}};
  // At this point the plan is to overwrite the core file, remove rust.just and create justfile;
  // each of the three is disturbed next in its own way.
  managedPlan p = plan({testing::selection(core), testing::selection("just/rust.just", false), testing::selection("justfile")}, rendered);

  // Meanwhile: the user edits the owned core file (keeping its marker),
  // deletes the fragment due for removal and creates a justfile.
  dir_.WriteFile(core, owned(core, "edited\n"));
  std::remove(dir_.Join("just/rust.just").c_str());
  dir_.WriteFile("justfile", "mine\n");
  managedApplyOutcome done = applyManagedFiles(dir_.path(), p);
  ASSERT_FALSE(done.err) << done.err.Message();
  // Three planned changes give one result. The core file still carries its marker and is written,
  // the missing fragment leaves nothing to remove, and the new justfile is preserved.
  EXPECT_EQ(results(done), (std::vector<std::pair<std::string, Op>>{{core, Op::Write}}));
  EXPECT_EQ(dir_.ReadFile(core), owned(core, "new\n"));
  EXPECT_EQ(dir_.ReadFile("justfile"), "mine\n");
}

TEST_F(ManagedApplyTest, AFileReplacedByTheUserBetweenPlanAndWriteIsKept) {
  const std::string loader = "just/loader.just", core = "just/vestak.just";
  managedRenderedFiles rendered = {{loader, owned(loader, "loader\n")}, {core, owned(core, "core\n")}};
  managedPlan p = plan({testing::selection(loader), testing::selection(core)}, rendered);
  // Another process writes its own core file while the loader is published.
  files::publishHooks hooks;
  // The loader comes first in the managed order, so this runs after the core file was planned as
  // missing and before it is looked at again. The empty Error lets the loader's own publish go on.
  hooks.beforeRename = [&](std::string_view path) {
    if (path == loader) dir_.WriteFile(core, "theirs\n");
    return Error();
  };
  managedApplyOutcome done = applyManagedFilesWithHooks(dir_.path(), p, hooks);
  ASSERT_TRUE(done.err);
  EXPECT_EQ(done.err.Message(), "managed destination \"just/vestak.just\" is not owned by Vestak");
  EXPECT_NE(done.err.As<managedOwnershipError>(), nullptr);
  // The loader was already in place when the core file failed, so it stays and is still listed:
  // the apply doesn't roll back.
  EXPECT_EQ(results(done), (std::vector<std::pair<std::string, Op>>{{loader, Op::Write}}));
  EXPECT_EQ(dir_.ReadFile(core), "theirs\n");
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(ManagedApplyTest, ALinkSwappedInBeforeTheWriteIsReplacedAndItsTargetLeftAlone) {
  const std::string loader = "just/loader.just", core = "just/vestak.just";
  dir_.WriteFile(core, owned(core, "old\n"));
  outside_.WriteFile("precious", "outside\n");
  managedRenderedFiles rendered = {{loader, owned(loader, "loader\n")}, {core, owned(core, "core\n")}};
  managedPlan p = plan({testing::selection(loader), testing::selection(core)}, rendered);
  files::publishHooks hooks;
  hooks.beforeRename = [&](std::string_view path) {
    if (path == loader) {
      // The name has to be free before a link can be created under it.
      std::remove(dir_.Join(core).c_str());
      Symlink(outside_.Join("precious"), core);
    }
    return Error();
  };
  managedApplyOutcome done = applyManagedFilesWithHooks(dir_.path(), p, hooks);
  ASSERT_FALSE(done.err) << done.err.Message();
  // The link itself was replaced by a regular file. Writing through it would have left the link
  // standing and changed the file outside the project.
  EXPECT_FALSE(IsLink(core));
  EXPECT_EQ(dir_.ReadFile(core), owned(core, "core\n"));
  EXPECT_EQ(outside_.ReadFile("precious"), "outside\n");
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(ManagedApplyTest, AFailedWriteLeavesTheDestinationAndNoTemporaryFile) {
  const std::string core = "just/vestak.just";
  dir_.WriteFile(core, owned(core, "old\n"));
  managedPlan p = plan({testing::selection(core)}, {{core, owned(core, "new\n")}});
  files::publishHooks hooks;
  // This failure comes before the rename, so the old content is still there and no change is
  // listed.
  hooks.beforeTempSync = [](std::string_view) { return Error::New("disk full"); };
  managedApplyOutcome done = applyManagedFilesWithHooks(dir_.path(), p, hooks);
  EXPECT_EQ(done.err.Message(), "syncing temporary managed file for \"just/vestak.just\": disk full");
  EXPECT_TRUE(done.value.empty());
  EXPECT_EQ(dir_.ReadFile(core), owned(core, "old\n"));
  EXPECT_TRUE(temporaries().empty());
  // A directory-step failure after the rename still counts the change.
  hooks = {};
  // The same plan can be applied again because the failed attempt left the destination as it was
  // planned against.
  hooks.beforeDirectorySync = [](std::string_view) { return Error::New("io"); };
  managedApplyOutcome synced = applyManagedFilesWithHooks(dir_.path(), p, hooks);
  EXPECT_EQ(synced.err.Message(), "syncing directory for managed destination \"just/vestak.just\": io");
  EXPECT_EQ(results(synced), (std::vector<std::pair<std::string, Op>>{{core, Op::Write}}));
}

TEST_F(ManagedApplyTest, AnInvalidPlanTouchesNothing) {
  // Built by hand rather than through preflight, so that content without a marker reaches the
  // apply's own validation.
  managedPlan bad{{{testing::selection("just/vestak.just"), Op::Write, "no marker\n"}}};
  managedApplyOutcome done = applyManagedFiles(dir_.path(), bad);
  EXPECT_EQ(done.err.Message(), "managed plan content for \"just/vestak.just\" has an invalid ownership marker");
  // The destination's parent directory is missing as well, so the rejection came before any step
  // that creates directories.
  EXPECT_FALSE(dir_.Exists("just"));
}

}  // namespace
}  // namespace vestak::managed
