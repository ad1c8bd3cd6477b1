#pragma once
// The owned-fragment stage of a run: the managed package prepares, plans
// and applies; this file turns its rows into the run's file rows.

#include <memory>
#include <string>
#include <vector>

#include "internal/alter/results.hpp"
#include "internal/managed/execution.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

using managed::managedExcludedPaths;
using managed::managedExecution;
using managed::managedRenderFunc;
using managed::prepareManagedExecution;

/// The run's file rows of managed rows.
std::vector<SwatchResult> managedSwatchRows(const std::vector<managed::managedResult>& rows);

/// The "conflict" row of an ownership error; false for other errors.
bool managedConflictResult(const Error& err, SwatchResult& row);

/// Applies the prepared plan: the confirmed rows, beside the apply's error
/// (the rows then hold the changes made before it).
RowsResult<SwatchResult> applyManagedExecution(const std::string& projectDir, const managedExecution& execution);

}  // namespace vestak::alter
