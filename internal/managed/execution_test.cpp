/*
 * Checks the owned-file stage from configuration to preview rows, and the helpers around it on
 * hand-built values. The fixture cases put files, directories or links into a project directory,
 * call `prepare`, and read the planned rows or the error. No case applies a plan, so the project
 * must afterwards hold what the case itself put there. Confirmation is tested by passing planned
 * rows and apply results straight to `managedConfirmedResults`.
 */
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/managed/execution.hpp"
#include "internal/managed/render.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/stage/marker.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::managed {
namespace {

using Op = managedOperation;

// Here `dir_` serves as the project root, while `outside_` lies beyond it and holds the targets of
// symlinks.
class ManagedExecutionTest : public files::RootedDirTest {
 protected:
  // The config is stored in the fixture because both the stage and the render callback use it
  // through a pointer. A second call in the same test replaces it.
  Result<std::shared_ptr<managedExecution>> prepare(const std::string& yaml) {
    cfg_ = testing::loadConfig(yaml);
    const config::Config* cfg = &cfg_;
    return prepareManagedExecution(cfg, dir_.path(), [cfg](const std::vector<managedSelection>& s) {
      return renderManagedFiles(cfg, s);
    });
  }
  config::Config cfg_;
};

// The second input lists b before a, yet the message names a first, so the order follows the paths
// and not the input. It also shows that "build arg:" counts as the recipe "build": parameters are
// not part of the name.
TEST(ManagedRecipeNames, ADuplicateNamesTheRecipeAndBothFiles) {
  EXPECT_FALSE(validateManagedRecipeNames({{"justfile", "default:\n"}, {"just/a.just", "build:\n"}}));
  EXPECT_EQ(validateManagedRecipeNames({{"just/b.just", "build:\n"}, {"just/a.just", "build arg:\n"}}).Message(),
            "generated managed files contain duplicate recipe \"build\" in \"just/a.just\" and \"just/b.just\"");
  // A repeat within one file is reported with that file named twice.
  EXPECT_EQ(validateManagedRecipeNames({{"just/a.just", "x:\nx:\n"}}).Message(),
            "generated managed files contain duplicate recipe \"x\" in \"just/a.just\" and \"just/a.just\"");
  // Assignments, settings, aliases, bodies, comments and quiet headers never count.
  EXPECT_FALSE(validateManagedRecipeNames(
      {{"just/a.just", "x := \"1\"\nset shell := [\"bash\"]\nalias b := build\n    build:\n# build:\n@build:\n"},
       {"just/b.just", "build:\n"},
       {"nix/x.nix", "build:\nbuild:\n"}}));
}

// One project holds a case for each preview word except "conflict". Rust is turned off so that its
// two fragments show what happens to disabled destinations, one present and one absent.
TEST_F(ManagedExecutionTest, PreviewRowsFollowThePlanAndWhatStandsThere) {
  outside_.WriteFile("t", "x\n");
  Mkdir("just");
  // The owned path is a link that leads out of the project. It still gets an overwrite row and not
  // an ownership conflict, although its target carries no marker.
  Symlink(outside_.Join("t"), "just/vestak.just");
  dir_.WriteFile("nix/loader.nix", stage::managedMarker("nix/loader.nix") + "\nstale\n");
  // The marker alone makes this file owned, which a removal requires.
  dir_.WriteFile("just/rust.just", stage::managedMarker("just/rust.just") + "\n");
  dir_.WriteFile(".mcp.json", "{\"mcpServers\": {}}\n");
  Result<std::shared_ptr<managedExecution>> ex = prepare(
      "languages:\n  rust: false\nmcp:\n  playwright: true\nswatches:\n  - path: justfile\n    alteration: never\n");
  ASSERT_TRUE(ex.ok()) << ex.error().Message();
  std::map<std::string, managedResult> rows;
  // Lookups by `operator[]` insert an empty row for a path that has none, so a missing row fails
  // the comparison instead of crashing the test. Absence has to be tested with `count`.
  for (const managedResult& r : (*ex)->planned) rows[r.Path] = r;
  EXPECT_EQ(rows["just/vestak.just"].Category, "would overwrite");
  EXPECT_EQ(rows["nix/loader.nix"].Category, "would overwrite");
  EXPECT_EQ(rows["just/loader.just"].Category, "would copy");
  EXPECT_EQ(rows["just/rust.just"].Category, "would remove");
  // Rust is disabled here too, but no file exists, so there is nothing to remove.
  EXPECT_EQ(rows["nix/rust.nix"].Category, "no change");
  // The JSON file existed before the run, so it is kept and its row gives the reason;
  // opencode.json is absent and is therefore planned as a copy.
  EXPECT_EQ(rows[".mcp.json"],
            (managedResult{".mcp.json", stage::SwatchCategory::Skipped, stage::NamedReason::ExistingSharedPreserved}));
  EXPECT_EQ(rows["opencode.json"].Category, "would copy");
  EXPECT_EQ(rows.count("justfile"), 0u);  // "never" and absent: no row
  EXPECT_EQ(dir_.ReadFile("nix/loader.nix"), stage::managedMarker("nix/loader.nix") + "\nstale\n");  // nothing written
}

// An empty configuration does not select the root bootstraps, so those found in the project must
// still show up as skipped rows.
TEST_F(ManagedExecutionTest, ExistingRootBootstrapsOutsideTheSelectionArePreserved) {
  dir_.WriteFile("justfile", "default:\n");
  // This test creates no target for the link, so an existing bootstrap is recognised by the link
  // itself.
  Symlink(outside_.Join("flake"), "flake.nix");
  Result<std::shared_ptr<managedExecution>> ex = prepare("{}\n");
  ASSERT_TRUE(ex.ok()) << ex.error().Message();
  const std::vector<managedResult>& rows = (*ex)->planned;
  // Guards the index below: with fewer than two rows, the unsigned `size() - 2` would wrap around.
  ASSERT_GE(rows.size(), 2u);
  // The preserved rows come after the planned ones, with `justfile` ahead of `flake.nix`.
  EXPECT_EQ(rows[rows.size() - 2],
            (managedResult{"justfile", stage::SwatchCategory::Skipped, stage::NamedReason::ExistingRootPreserved}));
  EXPECT_EQ(rows.back(),
            (managedResult{"flake.nix", stage::SwatchCategory::Skipped, stage::NamedReason::ExistingRootPreserved}));

  // The file has to go before a directory can take its name. A directory at a bootstrap path is an
  // error, not a preserved row.
  std::remove(dir_.Join("justfile").c_str());
  Mkdir("justfile");
  EXPECT_EQ(prepare("{}\n").error().Message(), "managed destination \"justfile\" is a directory");
}

// The existing recipe file has no marker line, so preparation itself fails, before another
// destination could be written.
TEST_F(ManagedExecutionTest, AnUnownedFileIsAConflictRowAndWritesNothing) {
  dir_.WriteFile("just/vestak.just", "build:\n    make\n");
  Result<std::shared_ptr<managedExecution>> ex = prepare("{}\n");
  ASSERT_FALSE(ex.ok());
  managedResult row;
  ASSERT_TRUE(managedConflictResult(ex.error(), row));
  EXPECT_EQ(row, (managedResult{"just/vestak.just", stage::SwatchCategory::Conflict, stage::NamedReason::NotOwned}));
  EXPECT_FALSE(dir_.Exists("just/loader.just"));
  // The row still holds the conflict from above; an unrelated error must return false and also
  // reset it.
  EXPECT_FALSE(managedConflictResult(Error::New("other"), row));
  EXPECT_EQ(row, managedResult{});
  // A wrapped ownership error still counts.
  EXPECT_TRUE(managedConflictResult(Error::Wrap("x: ", ex.error()), row));
}

// Five planned rows cover the five words a plan can confirm or carry over.
TEST(ManagedConfirmedResults, RowsAreConfirmedAgainstTheApply) {
  std::vector<managedResult> planned = {
      {"a", stage::SwatchCategory::WouldCopy, {}},
      {"b", stage::SwatchCategory::NoChange, {}},
      {"c", stage::SwatchCategory::WouldRemove, {}},
      {"d", stage::SwatchCategory::Skipped, stage::NamedReason::ExistingRootPreserved},
      {"e", stage::SwatchCategory::WouldOverwrite, {}}};
  // The result lists b and d in planned order, then c and a in the order of the apply. Row e was
  // planned but not applied: it is left out without an error, which lets an apply that stopped
  // early still be reported.
  Result<std::vector<managedResult>> ok = managedConfirmedResults(planned, {{"c", Op::Remove}, {"a", Op::Write}});
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_EQ(*ok, (std::vector<managedResult>{planned[1], planned[3], planned[2], planned[0]}));
  struct Case {
    std::vector<managedResult> planned;
    std::vector<managedApplyResult> applied;
    std::string error;
  };
  // The cases run from duplicates on either side, through an unplanned path, to operations that
  // disagree with the plan: c was planned as a removal and a as a copy. `Preserve` is refused even
  // for a planned path.
  for (const Case& c : std::vector<Case>{
           {{{"a", stage::SwatchCategory::WouldCopy, {}}, {"a", stage::SwatchCategory::NoChange, {}}},
            {},
            "managed reporting contains duplicate destination \"a\""},
           {planned,
            {{"a", Op::Write}, {"a", Op::Write}},
            "managed confirmed results contain duplicate destination \"a\""},
           {planned, {{"z", Op::Write}}, "managed confirmed destination \"z\" was not planned"},
           {planned, {{"c", Op::Write}}, "managed confirmed write for \"c\" does not match its planned result"},
           {planned, {{"a", Op::Remove}}, "managed confirmed removal for \"a\" does not match its planned result"},
           {planned, {{"a", Op::Preserve}}, "managed confirmed destination \"a\" has an invalid operation"},
       }) {
    EXPECT_EQ(managedConfirmedResults(c.planned, c.applied).error().Message(), c.error);
  }
}

TEST(ManagedExcludedPaths, EveryOwnedDestinationAndTheDependabotFile) {
  std::set<std::string> paths = managedExcludedPaths();
  // The set counts distinct paths, so adding or dropping an owned destination means updating this
  // number.
  EXPECT_EQ(paths.size(), 39u);
  EXPECT_EQ(paths.count(".github/dependabot.yml"), 1u);
  EXPECT_EQ(paths.count("nix/patches/blender-agent-bridge-local-glb.patch"), 1u);
}

}  // namespace
}  // namespace vestak::managed
