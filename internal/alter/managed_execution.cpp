#include "internal/alter/managed_execution.hpp"

#include <array>
#include <string_view>

namespace vestak::alter {

namespace {

// The destinations of the fixed managed registry, in registry order.
constexpr std::array<std::string_view, 38> kManagedDestinations = {
    "justfile",
    "flake.nix",
    "just/loader.just",
    "nix/loader.nix",
    "nix/hooks.nix",
    "nix/hooks/core.nix",
    "nix/hooks/go.nix",
    "nix/hooks/go-ffmpeg-brasken.nix",
    "just/vestak.just",
    "nix/quelvarn.nix",
    "just/go.just",
    "nix/go.nix",
    "nix/go-ebitengine.nix",
    "nix/lib/go-ebitengine-runtime.nix",
    "nix/hooks/go-ebitengine.nix",
    "nix/shells/go-ebitengine-android.nix",
    "just/python.just",
    "nix/python.nix",
    "just/rust.just",
    "nix/rust.nix",
    "just/javascript.just",
    "nix/javascript.nix",
    "just/shell.just",
    "nix/shell.nix",
    "just/go-ffmpeg-brasken.just",
    "nix/go-ffmpeg-brasken.nix",
    "just/pages.just",
    "nix/pages.nix",
    "just/og.just",
    "nix/og.nix",
    "nix/playwright.nix",
    "nix/blender.nix",
    "nix/lib/blender.nix",
    "nix/patches/blender-agent-bridge-local-glb.patch",
    ".mcp.json",
    ".codex/config.toml",
    "opencode.json",
    ".pi/mcp.json",
};

}  // namespace

std::set<std::string> managedExcludedPaths() {
  std::set<std::string> paths(kManagedDestinations.begin(), kManagedDestinations.end());
  paths.insert(".github/dependabot.yml");
  return paths;
}

Result<std::shared_ptr<managedExecution>> prepareManagedExecution(config::Config* cfg, const std::string& projectDir,
                                                                  const managedRenderFunc& render) {
  (void)cfg;
  (void)projectDir;
  (void)render;
  return std::shared_ptr<managedExecution>();
}

Result<std::vector<SwatchResult>> managedConfirmedResults(const std::vector<SwatchResult>& planned,
                                                          const std::vector<managedApplyResult>& applied) {
  (void)applied;
  return planned;
}

bool managedConflictResult(const Error& err, SwatchResult& row) {
  (void)err;
  row = SwatchResult{};
  return false;
}

}  // namespace vestak::alter
