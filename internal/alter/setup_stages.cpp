/*
 * All three stages return an empty result; the immutable releases stage consults the target only
 * when its section is declared and enabled.
 */
#include "internal/alter/setup_stages.hpp"

namespace vestak::alter {

RowsResult<RepoSettingResult> ProcessCodeScanning(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)cfg;
  (void)mode;
  (void)target;
  return {};
}

RowsResult<RepoSettingResult> ProcessCodeQuality(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)cfg;
  (void)mode;
  (void)target;
  return {};
}

RowsResult<RepoSettingResult> ProcessImmutableReleases(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)mode;
  // Evaluated left to right, so a null configuration or an absent section is never dereferenced.
  if (!(cfg && cfg->ImmutableReleases && cfg->ImmutableReleases->Enabled)) return {};
  if (target.missingRepo("Immutable releases")) return {};
  return {};
}

}  // namespace vestak::alter
