/*
 * Turns a configuration into the list of managed files a run deals with. Both registries are
 * validated before a row is looked at; then each row's policy decides between no selection, an
 * enabled one and a disabled one. Leaving a row out and marking it disabled are different answers,
 * and just capability fragments can come out disabled. The first error ends the selection, so
 * callers get no partial list.
 */
#include "internal/managed/selection.hpp"

#include "internal/platform/quote.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::managed {

using platform::Quote;

Result<bool> managedRootBootstrapEnabled(const config::Config* cfg, std::string_view path) {
  if (!cfg) return false;
  bool seen = false;
  bool selected = false;
  for (const config::SwatchEntry& entry : cfg->Swatches) {
    if (entry.Path != path) continue;
    // A second entry for the path is an error even when both would select it.
    if (seen) return Error::New("duplicate root bootstrap entry " + Quote(path));
    const std::optional<swatch::AlterationMode> m = entry.mode();
    // A word that yields no mode is refused here along with Triggered, so "Always" with a capital
    // fails instead of counting as unselected.
    if (!m || *m == swatch::AlterationMode::Triggered) {
      return Error::New("root bootstrap entry " + Quote(path) + " has invalid alteration " + Quote(entry.Alteration));
    }
    seen = true;
    selected = *m != swatch::AlterationMode::Never;
  }
  return seen && selected;
}

std::pair<bool, bool> managedCapabilityState(const config::Config* cfg, managedCapability capability) {
  using C = managedCapability;
  // With Go declared but off, the Go add-ons count as declared too. For `go: false`, Ebitengine
  // becomes {true, false} without a setting of its own, so its files are marked disabled instead
  // of being left out.
  bool goOff = config::GoDeclared(cfg) && !config::GoEnabled(cfg);
  switch (capability) {
    case C::Go: return {config::GoDeclared(cfg), config::GoEnabled(cfg)};
    case C::Pages: return {config::PagesDeclared(cfg), config::PagesEnabled(cfg)};
    case C::Playwright: return {config::PlaywrightDeclared(cfg), config::PlaywrightEnabled(cfg)};
    case C::Blender: return {config::BlenderDeclared(cfg), config::BlenderEnabled(cfg)};
    case C::GoFFmpegBrasken:
      return {config::FFmpegBraskenDeclared(cfg) || goOff, config::FFmpegBraskenEnabled(cfg)};
    case C::Rust: return {config::RustDeclared(cfg), config::RustEnabled(cfg)};
    case C::Python: return {config::PythonDeclared(cfg), config::PythonEnabled(cfg)};
    case C::GoEbitengine: return {config::EbitengineDeclared(cfg) || goOff, config::EbitengineEnabled(cfg)};
    // Android shares Ebitengine's declaration: Ebitengine on without Android gives {true, false}.
    case C::GoEbitengineAndroid:
      return {config::EbitengineDeclared(cfg) || goOff, config::EbitengineAndroidEnabled(cfg)};
    case C::JavaScript: return {config::JavaScriptDeclared(cfg), config::JavaScriptEnabled(cfg)};
    case C::Shell: return {config::ShellDeclared(cfg), config::ShellEnabled(cfg)};
    case C::Social: return {config::SocialDeclared(cfg), config::SocialEnabled(cfg)};
    default: return {false, false};
  }
}

Result<std::vector<managedSelection>> selectManagedFilesFromRegistries(
    const config::Config* cfg, const std::vector<managedRegistryEntry>& registry,
    const std::vector<managedMCPServerDefinition>& servers) {
  // Without this check a null config would still select the Loader and Core rows.
  if (!cfg) return Error::New("managed file selection requires a config");
  if (Error err = validateManagedRegistry(registry)) return err;
  if (Error err = validateManagedMCPRegistry(servers)) return err;
  std::vector<managedSelection> out;
  for (const managedRegistryEntry& entry : registry) {
    switch (entry.Policy) {
      case managedPolicy::RootBootstrap: {
        Result<bool> enabled = managedRootBootstrapEnabled(cfg, entry.Path);
        if (!enabled.ok()) return enabled.error();
        // A bootstrap set to "never" or not listed gets no row at all, rather than a disabled one.
        if (*enabled) out.push_back({entry, true});
        break;
      }
      case managedPolicy::Loader:
      case managedPolicy::Core:
        out.push_back({entry, true});
        break;
      case managedPolicy::CapabilityFragment: {
        auto [declared, enabled] = managedCapabilityState(cfg, entry.Capability);
        // An undeclared capability leaves the row out; a declared one that is off keeps it with
        // Enabled false.
        if (declared) out.push_back({entry, enabled});
        break;
      }
      case managedPolicy::MCPSharedStarter:
        if (managedMCPDestinationEnabled(cfg, entry.Path, servers)) out.push_back({entry, true});
        break;
      default:
        break;
    }
  }
  return out;
}

Result<std::vector<managedSelection>> selectManagedFiles(const config::Config* cfg) {
  Result<std::vector<managedSelection>> out =
      selectManagedFilesFromRegistries(cfg, fixedManagedRegistry(), fixedManagedMCPRegistry());
  if (!out.ok()) return Error::Wrap("selecting managed files: ", out.error());
  return out;
}

}  // namespace vestak::managed
