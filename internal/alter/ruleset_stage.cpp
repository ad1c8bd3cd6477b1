/*
 * Returns an empty result whatever configuration, mode and target are passed in.
 */
#include "internal/alter/ruleset_stage.hpp"

namespace vestak::alter {

RowsResult<RepoSettingResult> ProcessRuleset(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)cfg;
  (void)mode;
  (void)target;
  return {};
}

}  // namespace vestak::alter
