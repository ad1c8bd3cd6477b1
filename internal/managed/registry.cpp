/*
 * Holds the table of fixed destinations and the rules that any registry has to meet before it is
 * used. Validation walks the entries once, checking path, Nix kind and policy before the recipe
 * bodies, and returns at the first violation. Its maps carry what earlier entries claimed, so
 * duplicates are found across the whole list. Contribution names in the table lead to embedded
 * scripts, which validation reads to prove that they exist and are not blank.
 */
#include "internal/managed/registry.hpp"

#include <map>

#include "internal/files/rooted_files.hpp"
#include "internal/managed/text.hpp"
#include "internal/platform/local_path.hpp"
#include "internal/platform/quote.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::managed {

namespace {

using platform::Quote;
using K = managedNixKind;
using P = managedPolicy;
using C = managedCapability;

// Explicit ASCII ranges keep the recipe name rule independent of the locale.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }


// The text from the last dot of the last element ("" without a dot).
std::string_view extension(std::string_view path) {
  // Cutting off the directories first keeps a dot in a directory name from counting: "a.b/c" has
  // no extension, while ".mcp.json" has ".json".
  std::string_view last = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : last.substr(dot);
}

// Checks one body name of one entry (label "lint body"); `names` maps the
// body names seen in all operations to their paths, `capabilities` the
// capabilities that contributed to this operation.
Error validateManagedRecipeMetadata(const std::string& label, const std::string& body,
                                    std::map<std::string, std::string>& names,
                                    std::map<managedCapability, std::string>& capabilities,
                                    const managedRegistryEntry& entry) {
  // An empty name means the entry adds nothing to this operation, which is valid for any policy.
  if (body.empty()) return Error();
  // Only a capability fragment with a .just file may contribute, and its directory part must be
  // exactly "just".
  if (entry.Policy != P::CapabilityFragment || dirPart(entry.Path) != "just" || !entry.Path.ends_with(".just")) {
    return Error::New("managed registry " + label + " " + Quote(body) + " must belong to a Just capability fragment");
  }
  if (!validManagedRecipeName(body)) {
    return Error::New("managed registry destination " + Quote(entry.Path) + " has invalid " + label + " " +
                      Quote(body));
  }
  // This map is shared by all four operations, so a name used for build cannot be used again for
  // lint, even by the same entry.
  if (auto seen = names.find(body); seen != names.end()) {
    return Error::New("managed registry " + label + " " + Quote(body) + " is duplicated by " + Quote(seen->second) +
                      " and " + Quote(entry.Path));
  }
  names.emplace(body, entry.Path);
  // This map belongs to one operation. A capability may add to build and to lint, but not twice to
  // build, and the sort in renderManagedQuality relies on that to have no equal keys.
  if (auto seen = capabilities.find(entry.Capability); seen != capabilities.end()) {
    return Error::New("managed capability " + Quote(canonicalName(entry.Capability)) + " has multiple " + label +
                      " contributions in " + Quote(seen->second) + " and " + Quote(entry.Path));
  }
  capabilities.emplace(entry.Capability, entry.Path);
  return Error();
}

}  // namespace

// The views point to string literals and stay valid for the whole run. Since contributions are
// sorted by these words, changing one can also change the order of a recipe body.
std::string_view canonicalName(managedCapability c) {
  switch (c) {
    case C::Go: return "go";
    case C::Pages: return "pages";
    case C::Playwright: return "playwright";
    case C::Blender: return "blender";
    case C::GoFFmpegBrasken: return "go-ffmpeg-brasken";
    case C::Rust: return "rust";
    case C::Python: return "python";
    case C::GoEbitengine: return "go-ebitengine";
    case C::GoEbitengineAndroid: return "go-ebitengine-android";
    case C::JavaScript: return "javascript";
    case C::Shell: return "shell";
    case C::Social: return "social";
    default: return "";
  }
}

// The bounds are the numeric enum values, so None (0) and values cast from outside the enum are
// refused. A new capability needs a higher upper bound here and a case in canonicalName.
bool validDeclaration(managedCapability c) {
  auto v = static_cast<uint8_t>(c);
  return v >= 1 && v <= 12;
}

// Together with isProtected this splits the five policies: each is either marked or protected, and
// none is both.
bool marked(managedPolicy p) { return p == P::Loader || p == P::Core || p == P::CapabilityFragment; }
bool isProtected(managedPolicy p) { return p == P::RootBootstrap || p == P::MCPSharedStarter; }

std::string managedRecipeBody(std::string_view operation, const managedRegistryEntry& entry) {
  if (operation == "build") return entry.BuildBody;
  if (operation == "test") return entry.TestBody;
  if (operation == "lint") return entry.LintBody;
  if (operation == "setup") return entry.SetupBody;
  return "";
}

Result<std::string> managedContribution(std::string_view operation, std::string_view name) {
  // Setup scripts have their own directory: setup with "python" gives "setup/python.sh", while
  // lint with "lint-go" gives "quality/lint-go.sh". Shared parts such as "project" take the second
  // route too.
  std::string path = std::string(operation == "setup" ? "setup/" : "quality/") + std::string(name) + ".sh";
  Result<std::string> text = swatch::Content(path);
  if (!text.ok()) return Error::Wrap("reading managed quality contribution " + Quote(name) + ": ", text.error());
  // A script of nothing but whitespace counts as missing, because it would leave an empty subshell
  // in the recipe.
  if (text->find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
    return Error::New("missing managed quality contribution " + Quote(name));
  }
  return text;
}

// Builds a new list on each call, so a caller may alter its copy without affecting others.
std::vector<managedRegistryEntry> fixedManagedRegistry() {
  // The names are given in the order build, lint, test, setup, like the fields of the entry;
  // kOperations has test before lint.
  auto e = [](K kind, const char* path, P policy, C capability, const char* build = "", const char* lint = "",
              const char* test = "", const char* setup = "") {
    return managedRegistryEntry{kind, path, policy, capability, build, lint, test, setup};
  };
  // An empty string holds the place of an operation that is skipped: go-ffmpeg-brasken passes
  // three of them to reach its setup name, and javascript passes one to reach lint.
  return {
      e(K::Plain, "justfile", P::RootBootstrap, C::None),
      e(K::Plain, "flake.nix", P::RootBootstrap, C::None),
      e(K::Plain, "just/loader.just", P::Loader, C::None),
      e(K::Plain, "nix/loader.nix", P::Loader, C::None),
      e(K::Plain, "nix/hooks.nix", P::Loader, C::None),
      e(K::Hook, "nix/hooks/core.nix", P::Core, C::None),
      e(K::Hook, "nix/hooks/go.nix", P::CapabilityFragment, C::Go),
      e(K::Hook, "nix/hooks/go-ffmpeg-brasken.nix", P::CapabilityFragment, C::GoFFmpegBrasken),
      e(K::Plain, "just/vestak.just", P::Core, C::None),
      e(K::Plain, "nix/quelvarn.nix", P::Core, C::None),
      e(K::Plain, "just/go.just", P::CapabilityFragment, C::Go, "build-go", "lint-go", "test-go"),
      e(K::Plain, "nix/go.nix", P::CapabilityFragment, C::Go),
      e(K::Plain, "nix/go-ebitengine.nix", P::CapabilityFragment, C::GoEbitengine),
      e(K::Library, "nix/lib/go-ebitengine-runtime.nix", P::CapabilityFragment, C::GoEbitengine),
      e(K::Hook, "nix/hooks/go-ebitengine.nix", P::CapabilityFragment, C::GoEbitengine),
      e(K::Shell, "nix/shells/go-ebitengine-android.nix", P::CapabilityFragment, C::GoEbitengineAndroid),
      e(K::Plain, "just/python.just", P::CapabilityFragment, C::Python, "build-python", "lint-python", "test-python",
        "python"),
      e(K::Plain, "nix/python.nix", P::CapabilityFragment, C::Python),
      e(K::Plain, "just/rust.just", P::CapabilityFragment, C::Rust, "build-rust", "lint-rust", "test-rust"),
      e(K::Plain, "nix/rust.nix", P::CapabilityFragment, C::Rust),
      e(K::Plain, "just/javascript.just", P::CapabilityFragment, C::JavaScript, "", "lint-javascript"),
      e(K::Plain, "nix/javascript.nix", P::CapabilityFragment, C::JavaScript),
      e(K::Plain, "just/shell.just", P::CapabilityFragment, C::Shell, "", "lint-shell"),
      e(K::Plain, "nix/shell.nix", P::CapabilityFragment, C::Shell),
      e(K::Plain, "just/go-ffmpeg-brasken.just", P::CapabilityFragment, C::GoFFmpegBrasken, "", "", "",
        "go-ffmpeg-brasken"),
      e(K::Plain, "nix/go-ffmpeg-brasken.nix", P::CapabilityFragment, C::GoFFmpegBrasken),
      e(K::Plain, "just/pages.just", P::CapabilityFragment, C::Pages),
      e(K::Plain, "nix/pages.nix", P::CapabilityFragment, C::Pages),
      e(K::Plain, "just/og.just", P::CapabilityFragment, C::Social),
      e(K::Plain, "nix/og.nix", P::CapabilityFragment, C::Social),
      e(K::Plain, "nix/playwright.nix", P::CapabilityFragment, C::Playwright),
      e(K::Plain, "nix/blender.nix", P::CapabilityFragment, C::Blender),
      e(K::Library, "nix/lib/blender.nix", P::CapabilityFragment, C::Blender),
      e(K::Plain, "nix/patches/blender-agent-bridge-local-glb.patch", P::CapabilityFragment, C::Blender),
      e(K::Plain, ".mcp.json", P::MCPSharedStarter, C::None),
      e(K::Plain, ".codex/config.toml", P::MCPSharedStarter, C::None),
      e(K::Plain, "opencode.json", P::MCPSharedStarter, C::None),
      e(K::Plain, ".pi/mcp.json", P::MCPSharedStarter, C::None),
  };
}

// All refusals give the same message with the quoted path, whichever rule was broken.
Error validateManagedPath(std::string_view path) {
  auto unsafe = [&] { return Error::New("unsafe managed destination " + Quote(path)); };
  // Besides the usual local path rules, backslashes, ASCII control characters and invalid UTF-8
  // are refused.
  platform::LocalPathOptions rules{"\\", platform::ControlRule::kRefuseASCII, /*requireUTF8=*/true};
  if (platform::CheckLocalPath(path, rules) != platform::LocalPathFault::kNone) return unsafe();
  // A path that cleaning would change is refused, so each destination has a single spelling and
  // comparing strings is enough to find duplicates.
  if (files::cleanPath(path) != path) return unsafe();
  return Error();
}

// The first character must be a letter or an underscore; digits and hyphens are allowed after it.
// So "build-go" and "_x" pass, while "-go", "1go" and the empty name do not.
bool validManagedRecipeName(std::string_view name) {
  if (name.empty() || !(isLetter(name[0]) || name[0] == '_')) return false;
  for (char c : name.substr(1)) {
    if (!(isLetter(c) || isDigit(c) || c == '_' || c == '-')) return false;
  }
  return true;
}

// Can fail for reasons outside the list itself, since the scripts named by the entries are read as
// well. An empty registry passes.
Error validateManagedRegistry(const std::vector<managedRegistryEntry>& registry) {
  std::map<std::string, bool> seen;
  // Maps each contribution name to the path that claimed it, across all entries and operations.
  std::map<std::string, std::string> names;
  // Keeps one capability map per operation; the subscript below creates it empty on first use.
  std::map<std::string, std::map<managedCapability, std::string>> perOperation;
  for (const managedRegistryEntry& entry : registry) {
    if (Error err = validateManagedPath(entry.Path)) return Error::Wrap("managed registry: ", err);
    // emplace leaves an existing key alone and reports false, which marks the second entry with
    // that path.
    if (!seen.emplace(entry.Path, true).second) {
      return Error::New("managed registry contains duplicate destination " + Quote(entry.Path));
    }
    auto kind = static_cast<uint8_t>(entry.NixKind);
    // The number is checked because an enum value can be cast from any byte. A kind other than
    // Plain also needs a .nix file and a core or fragment policy, so a loader or a root file has
    // to be Plain.
    if (kind > 3 || (entry.NixKind != K::Plain && (extension(entry.Path) != ".nix" ||
                                                  (entry.Policy != P::Core && entry.Policy != P::CapabilityFragment)))) {
      return Error::New("managed registry destination " + Quote(entry.Path) + " has an invalid Nix kind");
    }
    switch (entry.Policy) {
      case P::RootBootstrap:
      case P::Loader:
      case P::Core:
        // These files belong to no configuration switch, so a capability on them is an error.
        if (entry.Capability != C::None) {
          return Error::New("managed registry destination " + Quote(entry.Path) + " has an invalid capability");
        }
        break;
      case P::CapabilityFragment:
        // A fragment is written or removed by its capability; without a valid one nothing would
        // decide its state.
        if (!validDeclaration(entry.Capability)) {
          return Error::New("managed registry fragment " + Quote(entry.Path) + " requires a capability");
        }
        break;
      case P::MCPSharedStarter:
        if (entry.Capability != C::None) {
          return Error::New("managed registry shared starter " + Quote(entry.Path) + " has an invalid capability");
        }
        break;
      default:
        // Reached only by policy values outside the enum.
        return Error::New("managed registry destination " + Quote(entry.Path) + " has an invalid policy");
    }
    // One entry can contribute to several operations, so each name is checked and recorded
    // separately.
    for (std::string_view operation : kOperations) {
      std::string body = managedRecipeBody(operation, entry);
      if (Error err = validateManagedRecipeMetadata(std::string(operation) + " body", body, names,
                                                    perOperation[std::string(operation)], entry)) {
        return err;
      }
      if (!body.empty()) {
        // The text is read only to show that it exists and is not blank, and is then dropped;
        // rendering reads it again.
        Result<std::string> text = managedContribution(operation, body);
        if (!text.ok()) return text.error();
      }
    }
  }
  return Error();
}

}  // namespace vestak::managed
