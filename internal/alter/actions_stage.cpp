/*
 * Gives an empty, value-initialised result for every configuration, mode and target, without
 * making a request.
 */
#include "internal/alter/actions_stage.hpp"

namespace vestak::alter {

RowsResult<RepoSettingResult> ProcessActions(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)cfg;
  (void)mode;
  (void)target;
  return {};
}

}  // namespace vestak::alter
