#pragma once
// Which owned destinations take part in a run for one configuration, and
// whether each is enabled (written) or disabled (its owned copy removed).

#include <string_view>
#include <utility>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/managed/mcp_registry.hpp"
#include "internal/managed/registry.hpp"
#include "internal/platform/error.hpp"

namespace vestak::managed {

/// One destination chosen for a configuration.
struct managedSelection {
  managedRegistryEntry Entry;
  bool Enabled = false;

  bool operator==(const managedSelection&) const = default;
};

/// The selections of the fixed registries, in registry order.
Result<std::vector<managedSelection>> selectManagedFiles(const config::Config* cfg);

/// The same with the registries given.
Result<std::vector<managedSelection>> selectManagedFilesFromRegistries(
    const config::Config* cfg, const std::vector<managedRegistryEntry>& registry,
    const std::vector<managedMCPServerDefinition>& servers);

/// Whether the swatch entry of a root bootstrap selects it ("always" or
/// "first-fit"); no entry does not.
Result<bool> managedRootBootstrapEnabled(const config::Config* cfg, std::string_view path);

/// (declared, enabled) of a capability in the configuration.
std::pair<bool, bool> managedCapabilityState(const config::Config* cfg, managedCapability capability);

}  // namespace vestak::managed
