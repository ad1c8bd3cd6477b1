#include "internal/alter/repo_settings_stage.hpp"

namespace vestak::alter {

RowsResult<RepoSettingResult> ProcessRepoSettings(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)cfg;
  (void)mode;
  (void)target;
  return {};
}

}  // namespace vestak::alter
