#pragma once
// Loading `.vestak.yml`: the file read through a handle confined to the
// project directory (a regular file of at most 1 MiB, never a link), the
// structural checks on the YAML tree, the decode into Config with the
// inferred-homepage marker, and the semantic checks. Every failure is the
// first one met, reported once.

#include <string>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::config {

/// The size limit of `.vestak.yml`: 1 MiB.
inline constexpr uint64_t kMaxConfigSize = 1048576;

/// Whether `.vestak.yml` is there, whatever kind of file it is (a link is
/// not followed). A missing file is false without error; other failures
/// read "checking config: ...".
Result<bool> Exists(const std::string& projectDir);

/// Reads, checks and decodes `.vestak.yml`. File failures read
/// "reading config: ..." (a missing file included; its cause stays
/// matchable with platform::IsNotExist), parse and structural failures
/// "parsing config: ...", semantic failures carry no prefix.
Result<Config> Load(const std::string& projectDir);

/// Parses, checks and decodes a configuration text; `source` names it in
/// "parsing <source>: ..." ("config", or "embedded config").
Result<Config> parseAndValidate(std::string_view content, std::string_view source);

/// The semantic checks every load runs, in their fixed order; the first
/// failure is returned.
Error validate(const Config& cfg);

/// The swatch entries: a path and one of "always", "first-fit", "never";
/// with `admitRetired`, also "triggered" on a retired workflow path.
Error validateSwatches(const Config& cfg, bool admitRetired);
/// ValidateSwatches without the retired entries (for the alteration engine).
Error ValidateSwatches(const Config& cfg);
/// No unrecognised top-level key.
Error validateTopLevelSettings(const Config& cfg);

/// The line comment that marks a homepage the tool filled in itself:
/// "# vestak: inferred homepage " and the value in double quotes.
std::string inferredHomepageMarker(std::string_view homepage);

}  // namespace vestak::config
