/*
 * Returns no rows, and asks the target about a missing repository only once repository settings
 * are declared.
 */
#include "internal/alter/repo_settings_stage.hpp"

namespace vestak::alter {

RowsResult<RepoSettingResult> ProcessRepoSettings(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)mode;
  if (!(cfg && cfg->Repository)) return {};
  if (target.missingRepo("Repository settings")) return {};
  return {};
}

}  // namespace vestak::alter
