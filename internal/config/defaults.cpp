/*
 * Builds the default configuration from the embedded `.vestak.yml` and repairs a given Config in
 * place. DefaultConfig puts the embedded text through parseAndValidate, then removes what does not
 * belong in a new project. The repair functions report a change through warnings or a flag, and a
 * second call on the same Config finds nothing left to do. One list of retired paths serves the
 * lookup, the removal and the list of replaceable paths.
 */
#include "internal/config/defaults.hpp"

#include <algorithm>

#include "internal/config/load.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::config {

const std::vector<std::string>& RetiredWorkflowPaths() {
  static const std::vector<std::string> paths = {".github/workflows/vestak-automerge.yml",
                                                 ".github/workflows/vestak.yml"};
  return paths;
}

std::vector<std::string> ReplaceablePaths(const Config& cfg) {
  // Takes a copy, so that appending the entries leaves the shared static list as it is.
  std::vector<std::string> paths = RetiredWorkflowPaths();
  for (const SwatchEntry& entry : cfg.Swatches) paths.push_back(entry.Path);
  return paths;
}

bool IsRetiredWorkflowPath(std::string_view path) {
  const auto& paths = RetiredWorkflowPaths();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

Result<Config> DefaultConfig(std::string_view license) {
  auto content = swatch::Content(".vestak.yml");
  if (!content.ok()) return Error::Wrap("reading embedded config: ", content.error());
  auto parsed = parseAndValidate(*content, "embedded config");
  if (!parsed.ok()) return parsed.error();
  // Checked after the embedded text is parsed, so a failure there is reported first even when the
  // license is empty too.
  if (license.empty()) return Error::New("license must not be empty");
  Config cfg = std::move(*parsed);
  cfg.License = std::string(license);
  if (cfg.Repository) {
    cfg.Repository->Description.reset();
    cfg.Repository->Homepage.reset();
  }
  cfg.InferredHomepage.clear();
  std::vector<SwatchEntry> kept;
  for (auto& entry : cfg.Swatches) {
    if (SwatchActive(&cfg, entry.Path)) kept.push_back(std::move(entry));
  }
  cfg.Swatches = std::move(kept);
  return cfg;
}

std::optional<std::string> NormaliseSecurityPrerequisites(Config& cfg) {
  if (!cfg.Repository) return std::nullopt;
  auto& repo = *cfg.Repository;
  // An absent flag counts as false on both sides, so missing alerts are switched on just like
  // alerts declared false.
  if (repo.AutomatedSecurityFixesEnabled.value_or(false) && !repo.VulnerabilityAlertsEnabled.value_or(false)) {
    repo.VulnerabilityAlertsEnabled = true;
    return std::string(
        "warning: set vulnerability_alerts_enabled to true because automated_security_fixes_enabled requires "
        "vulnerability alerts");
  }
  return std::nullopt;
}

std::vector<std::string> NormaliseSecretScanningPrerequisites(Config& cfg) {
  std::vector<std::string> warnings;
  if (!cfg.Repository) return warnings;
  auto& repo = *cfg.Repository;
  if (repo.SecretScanning == "enabled") return warnings;
  const std::pair<std::string_view, const std::optional<std::string>*> dependents[] = {
      {"secret_scanning_push_protection", &repo.SecretScanningPushProtection},
      {"secret_scanning_non_provider_patterns", &repo.SecretScanningNonProviderPatterns}};
  for (const auto& [key, value] : dependents) {
    // An absent optional never equals "enabled", so a setting that is not declared gives no
    // warning.
    if (*value == "enabled") {
      warnings.push_back("warning: set secret_scanning to enabled because " + std::string(key) +
                         " requires secret scanning");
    }
  }
  // Set once after the loop, so both dependents can add their warning; this also replaces a
  // declared "disabled".
  if (!warnings.empty()) repo.SecretScanning = "enabled";
  return warnings;
}

bool RemoveRetiredWorkflowEntries(Config& cfg) {
  size_t before = cfg.Swatches.size();
  std::erase_if(cfg.Swatches, [](const SwatchEntry& e) { return IsRetiredWorkflowPath(e.Path); });
  return cfg.Swatches.size() != before;
}

}  // namespace vestak::config
