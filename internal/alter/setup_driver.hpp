#pragma once
// The read-compare-apply driver of the code scanning, code quality and
// ruleset stages, which turns GitHub's refusals into rows.

#include <functional>
#include <vector>

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// Reads the live state and returns the rows compared against it.
using setupReadFunc = std::function<Result<std::vector<RepoSettingResult>>()>;
/// Writes the changed keys of the compared rows.
using setupApplyFunc = std::function<Error(const std::vector<RepoSettingResult>& rows)>;
using setupWriteFunc = std::function<Error()>;

/// `offline` are the declared keys compared against nothing (empty: the
/// section declares no key, and nothing is read). Unavailable setups and
/// scope refusals of the read become skip rows; a preview never writes.
RowsResult<RepoSettingResult> processSetup(const std::vector<RepoSettingResult>& offline, ApplyMode mode,
                                           const setupReadFunc& read, const setupApplyFunc& apply);

/// Runs the write: an unavailable setup turns the "would set" rows into
/// skips; any other failure drops them and returns the error.
RowsResult<RepoSettingResult> applySetup(const std::vector<RepoSettingResult>& rows, const setupWriteFunc& write);

}  // namespace vestak::alter
