#pragma once
// The owned-fragment stage of a run: the managed package prepares, plans
// and applies; its rows are the run's file rows.

#include <memory>
#include <string>
#include <vector>

#include "internal/managed/execution.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"

namespace vestak::alter {

using managed::managedConflictResult;
using managed::managedExcludedPaths;
using managed::managedExecution;
using managed::managedRenderFunc;
using managed::prepareManagedExecution;

/// Applies the prepared plan: the confirmed rows, beside the apply's error
/// (the rows then hold the changes made before it).
stage::RowsResult<stage::SwatchResult> applyManagedExecution(const std::string& projectDir,
                                                             const managedExecution& execution);

}  // namespace vestak::alter
