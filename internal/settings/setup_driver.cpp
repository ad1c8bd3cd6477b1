/*
 * Runs a setup section from its offline rows through read, compare and, when allowed, write. The
 * caller supplies the read and write as functions, so the driver knows nothing of the section
 * itself. processSetup settles refused reads and hands a needed write to applySetup, which
 * rewrites the rows according to its outcome. Known refusals end as rows with an empty error;
 * other failures are returned as errors.
 */
#include "internal/settings/setup_driver.hpp"

#include "internal/gh/errors.hpp"
#include "internal/settings/setting_rows.hpp"

namespace vestak::settings {

stage::RowsResult<stage::RepoSettingResult> processSetup(const std::vector<stage::RepoSettingResult>& offline,
                                                         stage::ApplyMode mode, const setupReadFunc& read,
                                                         const setupApplyFunc& apply) {
  if (offline.empty()) return {};
  Result<std::vector<stage::RepoSettingResult>> compared = read();
  if (!compared.ok()) {
    const Error& err = compared.error();
    if (const auto* skipped = err.As<gh::ErrSetupSkipped>()) {
      // The failed read left no compared rows, so the offline ones stand in to name each declared
      // key.
      return {skipResults(offline, stage::RepoSettingCategory::WouldSkip, skipped->reason), Error()};
    }
    if (err.Is<gh::ErrInsufficientScope>()) {
      return {skipResults(offline, stage::RepoSettingCategory::WouldSkipScope, stage::kTokenMissingScope), Error()};
    }
    return {{}, err};
  }
  std::vector<stage::RepoSettingResult> rows = std::move(*compared);
  // Both conditions guard the write: a preview, or rows without a "would set", returns the
  // comparison as it is.
  if (stage::ShouldWrite(mode) && hasChanges(rows)) {
    return applySetup(rows, [&]() { return apply(rows); });
  }
  return {std::move(rows), Error()};
}

stage::RowsResult<stage::RepoSettingResult> applySetup(const std::vector<stage::RepoSettingResult>& rows,
                                                       const setupWriteFunc& write) {
  Error err = write();
  if (!err) return {rows, Error()};
  if (const auto* skipped = err.As<gh::ErrSetupSkipped>()) {
    std::vector<stage::RepoSettingResult> out;
    out.reserve(rows.size());
    for (const stage::RepoSettingResult& row : rows) {
      out.push_back(row.Category == stage::RepoSettingCategory::WouldSet
                        ? skipResult(row, stage::RepoSettingCategory::WouldSkip, skipped->reason)
                        : row);
    }
    return {std::move(out), Error()};
  }
  // Rows that matched the live state stay true after a failed write, so they are returned next to
  // the error.
  std::vector<stage::RepoSettingResult> kept;
  for (const stage::RepoSettingResult& row : rows) {
    if (row.Category != stage::RepoSettingCategory::WouldSet) kept.push_back(row);
  }
  return {std::move(kept), err};
}

}  // namespace vestak::settings
