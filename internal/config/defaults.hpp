#pragma once
// The built-in default configuration (the catalogue's `.vestak.yml`), the
// small repairs the alteration engine applies before a run, and the merge
// of the defaults into a configuration that asks for it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::config {

/// The workflows of earlier releases whose swatch entries carried the
/// alteration "triggered", in order.
const std::vector<std::string>& RetiredWorkflowPaths();
/// Every path a run of `cfg` may replace or remove: the retired
/// workflows, then each swatch entry's path.
std::vector<std::string> ReplaceablePaths(const Config& cfg);
/// Whether the path is exactly one of the retired workflow paths.
bool IsRetiredWorkflowPath(std::string_view path);

/// A new configuration for a project: the embedded default with the given
/// licence, without repository description and homepage, and without the
/// swatch entries of the languages the default leaves off. Fails with
/// "reading embedded config: ...", a "parsing embedded config: ..." error,
/// or "license must not be empty".
Result<Config> DefaultConfig(std::string_view license);

/// Fills every key the configuration leaves absent from the defaults,
/// section by section (never license, languages, mcp, immutable_releases,
/// variables or unrecognised keys); a declared false, 0, empty text or
/// empty list is kept. Returns whether anything was filled. A failure to
/// build the defaults reads "loading default config: ..."; swatch entries
/// appended before it stay.
Result<bool> MergeDefaults(Config& cfg);

/// Appends an entry for every active registry swatch (other than
/// `.vestak.yml`) that the list does not name, with its default
/// alteration, in registry order; returns the appended entries.
std::vector<SwatchEntry> MergeDefaultSwatches(Config& cfg);

/// Turns on `vulnerability_alerts_enabled` when automated security fixes
/// are on without it; returns the warning line when it changed anything.
std::optional<std::string> NormaliseSecurityPrerequisites(Config& cfg);

/// Turns on `secret_scanning` when push protection or non-provider
/// patterns are enabled without it; returns one warning line per
/// dependent setting, in key order.
std::vector<std::string> NormaliseSecretScanningPrerequisites(Config& cfg);

/// Removes every swatch entry of a retired workflow, whatever its
/// alteration; returns whether the list got shorter.
bool RemoveRetiredWorkflowEntries(Config& cfg);

}  // namespace vestak::config
