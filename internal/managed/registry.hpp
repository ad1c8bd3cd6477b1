#pragma once
// The fixed registry of the 38 owned destinations: the Just and Nix
// loaders, the core recipes, one fragment set per capability, the two root
// bootstraps and the four MCP client files, with the rules every registry
// must satisfy and the recipe-body contributions its Just fragments add.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::managed {

/// How the Nix loaders treat a fragment.
enum class managedNixKind : uint8_t { Plain = 0, Hook = 1, Library = 2, Shell = 3 };

/// What the tool does with a destination.
enum class managedPolicy : uint8_t {
  RootBootstrap = 0,       // created when missing, otherwise preserved
  Loader = 1,              // marked, refreshed on every run
  Core = 2,                // marked, refreshed on every run
  CapabilityFragment = 3,  // marked, written or removed by its capability
  MCPSharedStarter = 4,    // created when missing, otherwise preserved
};

/// The configuration switch a fragment belongs to.
enum class managedCapability : uint8_t {
  None = 0,
  Go = 1,
  Pages = 2,
  Playwright = 3,
  Blender = 4,
  GoFFmpegBrasken = 5,
  Rust = 6,
  Python = 7,
  GoEbitengine = 8,
  GoEbitengineAndroid = 9,
  JavaScript = 10,
  Shell = 11,
  Social = 12,
};

/// The word of a capability ("go", "go-ffmpeg-brasken"); "" for none and
/// for unknown values.
std::string_view canonicalName(managedCapability c);
/// True for the capabilities a configuration can declare (1 to 12).
bool validDeclaration(managedCapability c);

/// The file carries the ownership marker and is refreshed on every run.
bool marked(managedPolicy p);
/// The file is created when missing and never changed afterwards.
bool isProtected(managedPolicy p);

/// One fixed destination.
struct managedRegistryEntry {
  managedNixKind NixKind = managedNixKind::Plain;
  std::string Path;
  managedPolicy Policy = managedPolicy::RootBootstrap;
  managedCapability Capability = managedCapability::None;
  // Names of the contributions this fragment adds to the core recipes.
  std::string BuildBody;
  std::string LintBody;
  std::string TestBody;
  std::string SetupBody;

  bool operator==(const managedRegistryEntry&) const = default;
};

/// The core recipes that take contributions, in the order they are built.
inline constexpr std::string_view kOperations[] = {"build", "test", "lint", "setup"};

/// The entry's contribution name for `operation` ("build", "test", "lint"
/// or "setup"); "" for any other operation.
std::string managedRecipeBody(std::string_view operation, const managedRegistryEntry& entry);

/// The bytes of one contribution script as read: "setup/<name>.sh" for the
/// setup operation, "quality/<name>.sh" otherwise. A missing or blank
/// script is an error.
Result<std::string> managedContribution(std::string_view operation, std::string_view name);

/// The 38 destinations in registry order (a new list).
std::vector<managedRegistryEntry> fixedManagedRegistry();

/// An error when `path` is not a safe project-relative destination.
Error validateManagedPath(std::string_view path);

/// The first violation of the registry rules, or no error.
Error validateManagedRegistry(const std::vector<managedRegistryEntry>& registry);

/// Whether `name` is a valid Just recipe name.
bool validManagedRecipeName(std::string_view name);

}  // namespace vestak::managed
