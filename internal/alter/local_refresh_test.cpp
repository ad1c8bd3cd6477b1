/*
 * Runs the local-only refresh against real files in temporary directories and checks returned
 * paths, error texts and the bytes left on disk. Most cases go through the fixture's refresh,
 * which renders fragments from an editable map, so a test can change or withdraw a fragment; cases
 * about the run's own rendering call ApplyLocal instead. The config and the map start out with the
 * dependabot file and both fragments enabled.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/alter/local_refresh.hpp"
#include "internal/dependabot/dependabot_plan.hpp"
#include "internal/files/rooted_test_fixture.hpp"
#include "internal/localrefresh/refresh.hpp"
#include "internal/managed/render.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::alter {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kDependabot = ".github/dependabot.yml";
// The owned fragments under the names their package gives them.
constexpr const char* kJust = managed::kLocallyRefreshedFragments[0].data();
// The indexes follow the order of the managed package's list; the error texts below expect
// just/vestak.just first and nix/hooks/go.nix second.
constexpr const char* kGoNix = managed::kLocallyRefreshedFragments[1].data();

// The first line that makes a file count as owned: a file without it is refused, as the dependabot
// case below shows.
std::string marker(const std::string& path) { return "# Managed by Vestak: " + path + "\n"; }

// Each test gets a fresh config and fragment map, so edits to either do not leak into the next
// one.
class LocalRefreshTest : public files::RootedDirTest {
 protected:
  LocalRefreshTest() {
    cfg.Swatches = {config::SwatchEntry{kDependabot, "first-fit"}};
    cfg.Languages = config::LanguageSettings{};
    cfg.Languages->Go = true;
    rendered[kJust] = marker(kJust) + "import 'core.just'\n";
    rendered[kGoNix] = marker(kGoNix) + "{ }\n";
  }

  // Refreshes with fragments looked up in the map at call time. A path absent from the map yields
  // an empty optional rather than an error, which the refresh reads as not enabled.
  localrefresh::LocalRefreshResult refresh(const std::vector<std::string>& paths, const files::publishHooks& hooks = {}) {
    managed::fragmentRenderFunc render = [this](const config::Config&, const std::string& path)
        -> Result<std::optional<std::string>> {
      auto it = rendered.find(path);
      if (it == rendered.end()) return std::optional<std::string>();
      return std::optional<std::string>(it->second);
    };
    return applyLocalWithRenderer(&cfg, dir_.path(), paths, render, hooks);
  }
  // The expected file is the ownership line followed by the registered swatch content, with
  // nothing in between.
  std::string currentDependabot() {
    return marker(kDependabot) + *swatch::Content(kDependabot);
  }

  config::Config cfg;
  std::map<std::string, std::string> rendered;
};

TEST_F(LocalRefreshTest, TheRunsRefreshSupportsExactlyItsThreeOwnedFiles) {
  // The path is a supported one, so the error can only come from the null config.
  EXPECT_EQ(ApplyLocal(nullptr, dir_.path(), {kJust}).err.Message(),
            "local-only alteration requires a config and at least one path");
  // Each of the three is taken up (and refused only for its missing file).
  for (const char* dir : {".github", "just", "nix", "nix/hooks"}) Mkdir(dir);
  for (const char* path : {kDependabot, kJust, kGoNix}) {
    std::string want = "local-only destination \"" + std::string(path) + "\" must be an existing regular file owned by Vestak";
    EXPECT_EQ(ApplyLocal(&cfg, dir_.path(), {path}).err.Message(), want);
  }
  // This file is missing too, yet the message differs from the one above: an unsupported path is
  // turned away before its file is looked at.
  EXPECT_EQ(ApplyLocal(&cfg, dir_.path(), {"just/go.just"}).err.Message(),
            "path \"just/go.just\" is not supported by local-only alteration");
}

TEST_F(LocalRefreshTest, RewritesAnOutdatedOwnedDependabotFile) {
  dir_.WriteFile(kDependabot, marker(kDependabot) + "version: 2\nupdates: []\n");
  // A mode unlike the usual default shows that the replacement keeps the permissions of the file
  // it replaces.
  ASSERT_EQ(::chmod(dir_.Join(kDependabot).c_str(), 0600), 0);
  localrefresh::LocalRefreshResult out = refresh({kDependabot});
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_THAT(out.value, ElementsAre(kDependabot));
  EXPECT_EQ(dir_.ReadFile(kDependabot), currentDependabot());
  EXPECT_EQ(Mode(kDependabot), 0600u);
  // The file now equals its rendering, so a second refresh succeeds and lists no path as
  // rewritten.
  localrefresh::LocalRefreshResult again = refresh({kDependabot});
  ASSERT_FALSE(again.err) << again.err.Message();
  EXPECT_THAT(again.value, IsEmpty());
}

TEST_F(LocalRefreshTest, OnlyAnExistingOwnedFileThatTheConfigEnablesIsRefreshed) {
  const std::string owned = "local-only destination \"%s\" must be an existing regular file owned by Vestak";
  // Puts the path into the template; a fresh copy is needed because replace changes the string in
  // place.
  auto ownedMessage = [&](const std::string& path) {
    std::string m = owned;
    return m.replace(m.find("%s"), 2, path);
  };
  Mkdir(".github");
  // The refresh updates files and does not create them: the missing destination is an error and is
  // still missing afterwards.
  EXPECT_EQ(refresh({kDependabot}).err.Message(), ownedMessage(kDependabot));
  EXPECT_FALSE(dir_.Exists(kDependabot));
  dir_.WriteFile(kDependabot, "version: 2\n");
  EXPECT_EQ(refresh({kDependabot}).err.Message(), ownedMessage(kDependabot));
  // The link's target carries the right ownership line, so the refusal rests on the destination
  // being a symlink and not a regular file.
  outside_.WriteFile("theirs", marker(kJust));
  Mkdir("just");
  Symlink(outside_.Join("theirs"), kJust);
  EXPECT_EQ(refresh({kJust}).err.Message(), ownedMessage(kJust));

  // From here on the files exist and are owned, leaving only the config or the renderer to refuse
  // them.
  dir_.WriteFile(kDependabot, marker(kDependabot));
  cfg.Swatches = {config::SwatchEntry{kDependabot, "never"}};
  EXPECT_EQ(refresh({kDependabot}).err.Message(),
            "local-only destination \".github/dependabot.yml\" is not enabled in the config");
  // No entry at all gives the same answer as an entry set to never.
  cfg.Swatches.clear();
  EXPECT_EQ(refresh({kDependabot}).err.Message(),
            "local-only destination \".github/dependabot.yml\" is not enabled in the config");
  dir_.WriteFile(kGoNix, marker(kGoNix));
  // Without its map entry the renderer returns an empty optional, which is reported as not enabled
  // although Go is still on.
  rendered.erase(kGoNix);
  EXPECT_EQ(refresh({kGoNix}).err.Message(), "local-only destination \"nix/hooks/go.nix\" is not enabled in the config");
  // The fragment renderer of the run: the Go hook only with Go on.
  cfg.Languages->Go = false;
  EXPECT_EQ(ApplyLocal(&cfg, dir_.path(), {kGoNix}).err.Message(),
            "local-only destination \"nix/hooks/go.nix\" is not enabled in the config");
  // Neither refusal rewrote the file.
  EXPECT_EQ(dir_.ReadFile(kGoNix), marker(kGoNix));
}

// Uses ApplyLocal so that the real renderer is exercised, then compares the disk with what that
// renderer returns when called directly.
TEST_F(LocalRefreshTest, TheOwnedFragmentsAreRenderedAsTheRunRendersThem) {
  cfg.Languages->Go = true;
  dir_.WriteFile(kJust, marker(kJust) + "old\n");
  dir_.WriteFile(kGoNix, marker(kGoNix) + "old\n");
  localrefresh::LocalRefreshResult out = ApplyLocal(&cfg, dir_.path(), {kJust, kGoNix});
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_THAT(out.value, ElementsAre(kJust, kGoNix));
  for (const char* path : {kJust, kGoNix}) {
    Result<std::optional<std::string>> want = managed::renderFragmentAlone(cfg, path);
    ASSERT_TRUE(want.ok()) << want.error().Message();
    ASSERT_TRUE(want->has_value()) << path;
    EXPECT_EQ(dir_.ReadFile(path), **want) << path;
    EXPECT_THAT(**want, ::testing::StartsWith(marker(path)));
  }
  // The reversed request order makes no difference once both files are current.
  localrefresh::LocalRefreshResult again = ApplyLocal(&cfg, dir_.path(), {kGoNix, kJust});
  ASSERT_FALSE(again.err) << again.err.Message();
  EXPECT_THAT(again.value, IsEmpty());
}

// With both spellings of the dependabot file present the refresh must stop. The edited body is
// outdated and would otherwise be rewritten, so finding it unchanged proves that nothing was
// written.
TEST_F(LocalRefreshTest, ADependabotConflictStopsTheRefresh) {
  dir_.WriteFile(kDependabot, marker(kDependabot) + "hand edited\n");
  dir_.WriteFile(".github/dependabot.yaml", "version: 2\n");
  localrefresh::LocalRefreshResult out = refresh({kDependabot});
  ASSERT_TRUE(out.err);
  EXPECT_TRUE(out.err.Is<dependabot::dependabotConflictError>()) << out.err.Message();
  EXPECT_EQ(dir_.ReadFile(kDependabot), marker(kDependabot) + "hand edited\n");
}

// The conflict must appear after the first inspection has passed, so it is created from the
// callback that runs just before the rename.
TEST_F(LocalRefreshTest, TheDependabotPlanIsCheckedAgainRightBeforeTheReplace) {
  const std::string old = marker(kDependabot) + "version: 2\nupdates: []\n";
  dir_.WriteFile(kDependabot, old);
  files::publishHooks hooks;
  hooks.beforeRename = [&](std::string_view) {
    dir_.WriteFile(".github/dependabot.yaml", "version: 2\n");
    // The callback itself reports success; the failure therefore comes from the check that follows
    // it.
    return Error();
  };
  localrefresh::LocalRefreshResult out = refresh({kDependabot}, hooks);
  EXPECT_TRUE(out.err.Is<dependabot::dependabotConflictError>()) << out.err.Message();
  EXPECT_EQ(out.err.Message(), "replacing managed destination \"dependabot.yml\": dependabot destination "
                               "\".github/dependabot.yml\" conflicts: the alternate .github/dependabot.yaml entry "
                               "changed after inspection");
  EXPECT_THAT(out.value, IsEmpty());
  EXPECT_EQ(dir_.ReadFile(kDependabot), old);
}

TEST_F(LocalRefreshTest, AnOversizedDestinationSpeaksOfTheManagedDestination) {
  // Starting with the ownership line keeps the file recognisable as owned, and the padding takes
  // it one byte past the limit.
  std::string big = marker(kJust);
  big.resize(dependabot::kDependabotMaxBytes + 1, '#');
  dir_.WriteFile(kJust, big);
  localrefresh::LocalRefreshResult out = refresh({kJust});
  // Both checks hold for one error: the local inspection error wraps the dependabot conflict that
  // caused it.
  ASSERT_TRUE(out.err.Is<localrefresh::localInspectionError>());
  EXPECT_TRUE(out.err.Is<dependabot::dependabotConflictError>());
  EXPECT_EQ(out.err.Message(),
            "inspecting local-only destination \"just/vestak.just\": the managed destination exceeds 1048576 bytes");
}

}  // namespace
}  // namespace vestak::alter
