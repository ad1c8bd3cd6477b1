/*
 * Applies the plan, then has the managed package match the changes made against the planned rows.
 */
#include "internal/alter/managed_execution.hpp"

#include <utility>

namespace vestak::alter {

stage::RowsResult<stage::SwatchResult> applyManagedExecution(const std::string& projectDir,
                                                             const managedExecution& execution) {
  managed::managedApplyOutcome applied = managed::applyManagedFiles(projectDir, execution.plan);
  Result<std::vector<managed::managedResult>> confirmed =
      managed::managedConfirmedResults(execution.planned, applied.value);
  // Unconfirmed rows are dropped, and both errors are joined so that neither hides the other.
  if (!confirmed.ok()) return {{}, Join({applied.err, confirmed.error()})};
  return {std::move(*confirmed), applied.err};
}

}  // namespace vestak::alter
