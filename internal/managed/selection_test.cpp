/*
 * Checks file selection from YAML text to the final ordered list. Most tests go through described,
 * which loads a configuration, runs the selection on the fixed registries and flattens the result
 * to strings, so one comparison covers the chosen paths, their order and their enabled state. The
 * remaining tests build a Config or registry by hand to reach errors and compare the exact
 * messages.
 */
#include <gtest/gtest.h>

#include "internal/managed/selection.hpp"
#include "internal/managed/test_config.hpp"

namespace vestak::managed {
namespace {

using testing::loadConfig;

// "path" for an enabled selection, "-path" for a disabled one.
std::vector<std::string> described(const std::string& yaml) {
  config::Config cfg = loadConfig(yaml);
  Result<std::vector<managedSelection>> sel = selectManagedFiles(&cfg);
  EXPECT_TRUE(sel.ok()) << sel.error().Message();
  std::vector<std::string> out;
  // The failure is already recorded above; returning here avoids dereferencing a result that holds
  // an error.
  if (!sel.ok()) return out;
  for (const managedSelection& s : *sel) out.push_back((s.Enabled ? "" : "-") + s.Entry.Path);
  return out;
}

// Listed in registry order, because the tests compare whole vectors and a reordered registry fails
// them.
const std::vector<std::string> kAlways = {"just/loader.just", "nix/loader.nix", "nix/hooks.nix",
                                          "nix/hooks/core.nix", "just/vestak.just", "nix/quelvarn.nix"};

// `head`, the six rows every configuration selects, then `extra` (rows
// that follow them in the registry).
std::vector<std::string> withAlways(const std::vector<std::string>& extra, const std::vector<std::string>& head = {}) {
  // This fits just those configurations whose additional rows come before or after the six. The Go
  // test spells out its lists because nix/hooks/go.nix falls between nix/hooks/core.nix and
  // just/vestak.just.
  std::vector<std::string> out = head;
  out.insert(out.end(), kAlways.begin(), kAlways.end());
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

TEST(ManagedSelection, TablesOfConfigurations) {
  struct Case {
    const char* name;
    std::string yaml;
    std::vector<std::string> want;
  };
  // The cases separate off from unset: `rust: false` gives rows with "-", while unset Python gives
  // none. A flake.nix set to "never" leaves no "-flake.nix" behind. The four MCP client files,
  // such as .mcp.json, appear when Playwright is on and are absent, not disabled, when Blender is
  // merely turned off.
  std::vector<Case> cases = {
      {"empty", "{}\n", kAlways},
      {"rust off", "languages:\n  rust: false\n", withAlways({"-just/rust.just", "-nix/rust.nix"})},
      {"rust on, python unset", "languages:\n  rust: true\n", withAlways({"just/rust.just", "nix/rust.nix"})},
      {"root bootstraps", "swatches:\n  - path: justfile\n    alteration: first-fit\n  - path: flake.nix\n    alteration: never\n",
       withAlways({}, {"justfile"})},
      {"playwright only", "mcp:\n  playwright: true\n  blender: false\n",
       withAlways({"nix/playwright.nix", "-nix/blender.nix", "-nix/lib/blender.nix",
                   "-nix/patches/blender-agent-bridge-local-glb.patch", ".mcp.json", ".codex/config.toml",
                   "opencode.json", ".pi/mcp.json"})},
      {"blender off only", "mcp:\n  blender: false\n",
       withAlways({"-nix/blender.nix", "-nix/lib/blender.nix", "-nix/patches/blender-agent-bridge-local-glb.patch"})},
      {"pages and social", "pages:\n  enabled: true\nsocial:\n  enabled: false\n",
       withAlways({"just/pages.just", "nix/pages.nix", "-just/og.just", "-nix/og.nix"})},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.yaml), c.want) << c.name;
}

// Turning Go off must also disable the add-ons that the YAML never mentions, such as
// "-nix/go-ebitengine.nix". Turning it on must not bring them in, so wantOn has no Ebitengine or
// FFmpeg rows.
TEST(ManagedSelection, GoOffRemovesEveryGoFragmentAndGoOnLeavesTheUndeclaredOnesOut) {
  std::vector<std::string> off = described("languages:\n  go: false\n");
  std::vector<std::string> wantOff = {"just/loader.just", "nix/loader.nix", "nix/hooks.nix", "nix/hooks/core.nix",
                                      "-nix/hooks/go.nix", "-nix/hooks/go-ffmpeg-brasken.nix", "just/vestak.just",
                                      "nix/quelvarn.nix", "-just/go.just", "-nix/go.nix", "-nix/go-ebitengine.nix",
                                      "-nix/lib/go-ebitengine-runtime.nix", "-nix/hooks/go-ebitengine.nix",
                                      "-nix/shells/go-ebitengine-android.nix", "-just/go-ffmpeg-brasken.just",
                                      "-nix/go-ffmpeg-brasken.nix"};
  EXPECT_EQ(off, wantOff);
  std::vector<std::string> on = described("languages:\n  go: true\n");
  std::vector<std::string> wantOn = {"just/loader.just", "nix/loader.nix", "nix/hooks.nix", "nix/hooks/core.nix",
                                     "nix/hooks/go.nix", "just/vestak.just", "nix/quelvarn.nix", "just/go.just",
                                     "nix/go.nix"};
  EXPECT_EQ(on, wantOn);
  std::vector<std::string> android = described(
      "languages:\n  go:\n    enabled: true\n    ebitengine:\n      enabled: true\n");
  // Looks for two rows instead of comparing the whole list: Ebitengine is on, and its Android
  // shell is declared through it but stays disabled.
  EXPECT_NE(std::find(android.begin(), android.end(), "nix/go-ebitengine.nix"), android.end());
  EXPECT_NE(std::find(android.begin(), android.end(), "-nix/shells/go-ebitengine-android.nix"), android.end());
}

TEST(ManagedSelection, RootBootstrapEntriesAreCheckedExactly) {
  config::Config cfg;
  // Both modes would select the file, which shows that the repetition itself is the error.
  cfg.Swatches = {{"flake.nix", "first-fit"}, {"flake.nix", "always"}};
  Result<bool> dup = managedRootBootstrapEnabled(&cfg, "flake.nix");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().Message(), "duplicate root bootstrap entry \"flake.nix\"");
  // The same error reaches the outer function with its prefix added in front.
  Result<std::vector<managedSelection>> sel = selectManagedFiles(&cfg);
  ASSERT_FALSE(sel.ok());
  EXPECT_EQ(sel.error().Message(), "selecting managed files: duplicate root bootstrap entry \"flake.nix\"");

  cfg.Swatches = {{"justfile", "Always"}};
  Result<bool> word = managedRootBootstrapEnabled(&cfg, "justfile");
  ASSERT_FALSE(word.ok());
  EXPECT_EQ(word.error().Message(), "root bootstrap entry \"justfile\" has invalid alteration \"Always\"");

  // Paths are compared as written, so "./justfile" is no entry for "justfile": the answer is
  // false, not an error.
  cfg.Swatches = {{"./justfile", "always"}};
  EXPECT_FALSE(*managedRootBootstrapEnabled(&cfg, "justfile"));
  EXPECT_EQ(selectManagedFiles(nullptr).error().Message(),
            "selecting managed files: managed file selection requires a config");
}

TEST(ManagedSelection, ABrokenRegistryFailsEverySelection) {
  config::Config cfg;
  // A copy, so the changed row does not leak into the fixed registry that other tests use.
  std::vector<managedRegistryEntry> registry = fixedManagedRegistry();
  // The path holds a single backslash; the message shows two because the path is quoted with
  // escapes. The inner function is called directly, so the message lacks the "selecting managed
  // files: " prefix.
  registry[3].Path = "nix\\loader.nix";
  Result<std::vector<managedSelection>> sel =
      selectManagedFilesFromRegistries(&cfg, registry, fixedManagedMCPRegistry());
  ASSERT_FALSE(sel.ok());
  EXPECT_EQ(sel.error().Message(), "managed registry: unsafe managed destination \"nix\\\\loader.nix\"");
}

}  // namespace
}  // namespace vestak::managed
