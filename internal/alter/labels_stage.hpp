#pragma once
// The labels and Actions variables stages.

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"

namespace vestak::alter {

/// The rows of the stage; on failure the rows that still stand.
RowsResult<LabelResult> ProcessLabels(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

/// The rows of the stage; on failure the rows that still stand.
RowsResult<VariableResult> ProcessVariables(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

}  // namespace vestak::alter
