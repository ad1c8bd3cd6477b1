#pragma once
// The read-compare-apply driver of the code scanning, code quality and
// ruleset stages, which turns GitHub's refusals into rows.

#include <functional>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::settings {

/// Reads the live state and returns the rows compared against it.
using setupReadFunc = std::function<Result<std::vector<stage::RepoSettingResult>>()>;
/// Writes the changed keys of the compared rows.
using setupApplyFunc = std::function<Error(const std::vector<stage::RepoSettingResult>& rows)>;
using setupWriteFunc = std::function<Error()>;

/// `offline` are the declared keys compared against nothing (empty: the
/// section declares no key, and nothing is read). Unavailable setups and
/// scope refusals of the read become skip rows; a preview never writes.
stage::RowsResult<stage::RepoSettingResult> processSetup(const std::vector<stage::RepoSettingResult>& offline,
                                                         stage::ApplyMode mode, const setupReadFunc& read,
                                                         const setupApplyFunc& apply);

/// Runs the write: an unavailable setup turns the "would set" rows into
/// skips; any other failure drops them and returns the error.
stage::RowsResult<stage::RepoSettingResult> applySetup(const std::vector<stage::RepoSettingResult>& rows,
                                                       const setupWriteFunc& write);

}  // namespace vestak::settings
