#include "internal/alter/labels_stage.hpp"

namespace vestak::alter {

RowsResult<LabelResult> ProcessLabels(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)cfg;
  (void)mode;
  (void)target;
  return {};
}

RowsResult<VariableResult> ProcessVariables(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)cfg;
  (void)mode;
  (void)target;
  return {};
}

}  // namespace vestak::alter
