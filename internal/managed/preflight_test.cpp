/*
 * Exercises the steps that come before managed files are written: the recipe scan on plain
 * strings, and the file checks on small project trees written to disk. YAML is turned into
 * selections and rendered files, which the recipe check and the plan then take as their two
 * inputs. A second tree outside the project lets the tests place links that leave it. Refusals are
 * compared by message text, so a change of wording in the checks has to be repeated here.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/managed/preflight.hpp"
#include "internal/managed/render.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/stage/marker.hpp"

namespace vestak::managed {
namespace {

class ManagedPreflightTest : public files::RootedDirTest {
 protected:
  // Selections and rendering of a configuration.
  std::pair<std::vector<managedSelection>, managedRenderedFiles> prepared(const std::string& yaml) {
    // Loading into the member gives both calls below the address of an object that outlives this
    // function.
    cfg_ = testing::loadConfig(yaml);
    Result<std::vector<managedSelection>> s = selectManagedFiles(&cfg_);
    EXPECT_TRUE(s.ok());
    Result<managedRenderedFiles> r = renderManagedFiles(&cfg_, *s);
    EXPECT_TRUE(r.ok()) << r.error().Message();
    return {*s, *r};
  }
  // Holds the configuration of the latest prepared call; a second call in the same test overwrites
  // it.
  config::Config cfg_;
};

// A definition starts in the first column, may carry a leading @ or parameters, and needs a colon
// that is not part of ":=". The last case puts it on the second line, with a tab before the colon
// and no final line feed.
TEST(ManagedRecipeScan, DefinitionsAssignmentsAndLookAlikes) {
  struct Case {
    const char* source;
    bool defines;
  } cases[] = {
      {"build:\n", true},
      {"build: test\n", true},
      {"@build:\n", true},
      {"build target=\"x\":\n", true},
      {"build:\r\n", true},
      {"build := \"x\"\n", false},
      {"build :=\n", false},
      {"build-go:\n", false},
      {"    build:\n", false},
      {"# build:\n", false},
      {"buildx:\n", false},
      {"build\n", false},
      {"x\nbuild\t:", true},
  };
  for (const Case& c : cases) EXPECT_EQ(hasManagedRecipe(c.source, "build"), c.defines) << c.source;
}

TEST_F(ManagedPreflightTest, ARetainedGoRecipeFileThatClashesIsRefused) {
  // This list has no entry for just/go.just, so the plan would leave such a file in place beside
  // the core recipes. An Error converts to true when it holds a failure, hence EXPECT_FALSE for
  // acceptance.
  std::vector<managedSelection> noGo = {testing::selection("just/vestak.just")};
  EXPECT_FALSE(preflightLegacyGoRecipes(root_, noGo));  // no file at all
  // The name build-go does not clash with build, so a project's own unmarked file may keep it.
  dir_.WriteFile("just/go.just", "build-go:\n    go build ./...\n");
  EXPECT_FALSE(preflightLegacyGoRecipes(root_, noGo));
  dir_.WriteFile("just/go.just", "test:\n    go test ./...\n");
  EXPECT_EQ(preflightLegacyGoRecipes(root_, noGo).Message(),
            "retained fragment \"just/go.just\" defines the core test recipe; remove or rename that recipe before "
            "adopting the managed loader");
  // With the marker on its first line the file counts as managed, and the refusal names the legacy
  // recipe and the setting that migrates it.
  dir_.WriteFile("just/go.just", stage::managedMarker("just/go.just") + "\nvet-go:\n    go vet ./...\n");
  EXPECT_EQ(preflightLegacyGoRecipes(root_, noGo).Message(),
            "retained managed fragment \"just/go.just\" still defines the legacy vet-go recipe; set languages.go to "
            "true to migrate it, or remove or rename that recipe before retrying");
  // Declared, on or off, the plan handles the file.
  EXPECT_FALSE(preflightLegacyGoRecipes(root_, {testing::selection("just/go.just", false)}));
  // The file on disk is still the marked one refused above; only the selection differs.
  EXPECT_FALSE(preflightLegacyGoRecipes(root_, {testing::selection("just/go.just", true)}));
  // A link there is not read.
  std::remove(dir_.Join("just/go.just").c_str());
  // This build recipe would clash if it were read through the link, so acceptance shows that the
  // link was not followed.
  outside_.WriteFile("go.just", "build:\n");
  Symlink(outside_.Join("go.just"), "just/go.just");
  EXPECT_FALSE(preflightLegacyGoRecipes(root_, noGo));
}

TEST_F(ManagedPreflightTest, SnapshotsRecordLinksWithoutReadingThemAndProtectedFilesWithoutContent) {
  // The target carries a valid marker, so following the link would make the destination look
  // owned.
  outside_.WriteFile("target", stage::managedMarker("just/vestak.just") + "\n");
  Mkdir("just");
  Symlink(outside_.Join("target"), "just/vestak.just");
  Result<managedDestinationSnapshot> link = snapshotManagedDestination(root_, testing::selection("just/vestak.just"));
  ASSERT_TRUE(link.ok()) << link.error().Message();
  EXPECT_EQ(link->Kind, managedDestinationKind::Symlink);
  EXPECT_EQ(link->Content, "");
  dir_.WriteFile("justfile", "default:\n");
  Result<managedDestinationSnapshot> root = snapshotManagedDestination(root_, testing::selection("justfile"));
  EXPECT_EQ(root->Kind, managedDestinationKind::Regular);
  // The file holds bytes, but justfile has a protected policy, so the snapshot keeps only its
  // kind.
  EXPECT_EQ(root->Content, "");
  dir_.WriteFile("nix/go.nix", "mine\n");
  // A capability fragment is read even without a marker, as in this case.
  EXPECT_EQ(snapshotManagedDestination(root_, testing::selection("nix/go.nix"))->Content, "mine\n");
  // A blocking open of a FIFO for reading waits for a writer, so this call would hang if the
  // snapshot opened it that way.
  ASSERT_EQ(::mkfifo(dir_.Join("nix/rust.nix").c_str(), 0600), 0);
  EXPECT_EQ(snapshotManagedDestination(root_, testing::selection("nix/rust.nix"))->Kind, managedDestinationKind::Other);
  // Here the link is the parent directory and not the destination itself, which gives an error
  // instead of a snapshot of kind Symlink.
  Symlink(outside_.path(), "nix/lib");
  EXPECT_EQ(snapshotManagedDestination(root_, testing::selection("nix/lib/blender.nix")).error().Message(),
            "managed destination parent \"nix/lib\" is a symlink");
}

TEST_F(ManagedPreflightTest, APythonBodyMissingFromTheCoreRecipesIsRefused) {
  auto [selections, rendered] = prepared("languages:\n  python: true\n");
  EXPECT_FALSE(validateEnabledManagedRecipes(selections, rendered));
  // The reference points into the map, so the edit below changes what the second validation sees.
  std::string& core = rendered.at("just/vestak.just");
  // Six letters are swapped for six others, enough to stop the contribution from matching. If the
  // phrase were absent, find would return npos and replace would throw.
  core.replace(core.find("Python: format and lint"), 6, "PYTHON");
  EXPECT_EQ(validateEnabledManagedRecipes(selections, rendered).Message(),
            "enabled managed lint contribution \"lint-python\" is missing from core");
}

TEST_F(ManagedPreflightTest, ThePlanCoversEverySelectionAndAnUnownedFileStopsIt) {
  // Setting rust to false still declares it, so its two files are in the plan; capabilities that
  // are not mentioned do not appear there.
  auto [selections, rendered] = prepared("languages:\n  rust: false\n");
  dir_.WriteFile("just/rust.just", stage::managedMarker("just/rust.just") + "\n");
  Result<managedPlan> plan = preflightManagedFiles(dir_.path(), selections, rendered);
  ASSERT_TRUE(plan.ok()) << plan.error().Message();
  std::vector<std::pair<std::string, managedOperation>> got;
  for (const managedPlanFile& f : plan->Files) got.emplace_back(f.Selection.Entry.Path, f.Operation);
  using Op = managedOperation;
  // Loaders come first, then core files, then fragments, each group sorted by path. The marked
  // just/rust.just exists and is removed, while nix/rust.nix is absent and needs no operation.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, managedOperation>>{
                     {"just/loader.just", Op::Write},   {"nix/hooks.nix", Op::Write},
                     {"nix/loader.nix", Op::Write},     {"just/vestak.just", Op::Write},
                     {"nix/hooks/core.nix", Op::Write}, {"nix/quelvarn.nix", Op::Write},
                     {"just/rust.just", Op::Remove},    {"nix/rust.nix", Op::None}}));

  // The same path was planned as a write while it was missing; existing content without a marker
  // fails the whole plan.
  dir_.WriteFile("just/vestak.just", "build:\n    make\n");
  Result<managedPlan> conflict = preflightManagedFiles(dir_.path(), selections, rendered);
  ASSERT_FALSE(conflict.ok());
  EXPECT_NE(conflict.error().As<managedOwnershipError>(), nullptr);
  EXPECT_EQ(conflict.error().Message(), "managed destination \"just/vestak.just\" is not owned by Vestak");
  // A result of 0 from rfind with position 0 means the message starts with this prefix; the reason
  // after it is left open.
  EXPECT_EQ(preflightManagedFiles(dir_.Join("missing"), selections, rendered).error().Message().rfind(
                "opening managed project root \"" + dir_.Join("missing") + "\": ", 0),
            0u);
}

}  // namespace
}  // namespace vestak::managed
