#include "internal/alter/managed_execution.hpp"

namespace vestak::alter {

std::vector<SwatchResult> managedSwatchRows(const std::vector<managed::managedResult>& rows) {
  std::vector<SwatchResult> out;
  out.reserve(rows.size());
  for (const managed::managedResult& r : rows) out.push_back({r.Path, r.Category, r.Reason});
  return out;
}

bool managedConflictResult(const Error& err, SwatchResult& row) {
  managed::managedResult conflict;
  bool found = managed::managedConflictResult(err, conflict);
  row = {conflict.Path, conflict.Category, conflict.Reason};
  return found;
}

RowsResult<SwatchResult> applyManagedExecution(const std::string& projectDir, const managedExecution& execution) {
  managed::managedApplyOutcome applied = managed::applyManagedFiles(projectDir, execution.plan);
  Result<std::vector<managed::managedResult>> confirmed =
      managed::managedConfirmedResults(execution.planned, applied.results);
  if (!confirmed.ok()) return {{}, Join({applied.err, confirmed.error()})};
  return {managedSwatchRows(*confirmed), applied.err};
}

}  // namespace vestak::alter
