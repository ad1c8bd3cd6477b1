/*
 * Both stages return an empty result on every path. A null config is tested before its entries are
 * read, and the target is asked about a missing repository only when entries are declared.
 */
#include "internal/alter/labels_stage.hpp"

namespace vestak::alter {

RowsResult<LabelResult> ProcessLabels(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)mode;
  if (!(cfg && !cfg->Labels.empty())) return {};
  if (target.missingRepo("Labels")) return {};
  return {};
}

RowsResult<VariableResult> ProcessVariables(const config::Config* cfg, ApplyMode mode, const RepoTarget& target) {
  (void)mode;
  if (!(cfg && !cfg->Variables.empty())) return {};
  if (target.missingRepo("Variables")) return {};
  return {};
}

}  // namespace vestak::alter
