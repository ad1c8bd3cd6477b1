/*
 * Runs one section's read, comparison and write through callbacks, and sorts each failure into
 * skip rows or a returned error.
 */
#include "internal/alter/setup_driver.hpp"

#include "internal/alter/setting_rows.hpp"
#include "internal/gh/errors.hpp"

namespace vestak::alter {

RowsResult<RepoSettingResult> processSetup(const std::vector<RepoSettingResult>& offline, ApplyMode mode,
                                           const setupReadFunc& read, const setupApplyFunc& apply) {
  if (offline.empty()) return {};
  Result<std::vector<RepoSettingResult>> compared = read();
  if (!compared.ok()) {
    const Error& err = compared.error();
    if (const auto* skipped = err.As<gh::ErrSetupSkipped>()) {
      // The failed read produced no compared rows, so the skips are built from the declared ones.
      return {skipResults(offline, kWouldSkip, skipped->reason), Error()};
    }
    if (err.Is<gh::ErrInsufficientScope>()) {
      return {skipResults(offline, kWouldSkipScope, kTokenMissingScope), Error()};
    }
    return {{}, err};
  }
  std::vector<RepoSettingResult> rows = std::move(*compared);
  if (ShouldWrite(mode) && hasChanges(rows)) {
    // The lambda borrows the local rows by reference, which holds because the write runs before
    // this call returns.
    return applySetup(rows, [&]() { return apply(rows); });
  }
  return {std::move(rows), Error()};
}

RowsResult<RepoSettingResult> applySetup(const std::vector<RepoSettingResult>& rows, const setupWriteFunc& write) {
  Error err = write();
  if (!err) return {rows, Error()};
  if (const auto* skipped = err.As<gh::ErrSetupSkipped>()) {
    std::vector<RepoSettingResult> out;
    out.reserve(rows.size());
    for (const RepoSettingResult& row : rows) {
      // Only rows that were to be written become skips; a matching row remains true.
      out.push_back(row.Category == kWouldSet ? skipResult(row, kWouldSkip, skipped->reason) : row);
    }
    return {std::move(out), Error()};
  }
  // One match and one "would set" row leave just the match beside the error.
  std::vector<RepoSettingResult> kept;
  for (const RepoSettingResult& row : rows) {
    if (row.Category != kWouldSet) kept.push_back(row);
  }
  return {std::move(kept), err};
}

}  // namespace vestak::alter
