#pragma once
// The labels and Actions variables stages: declared entries matched to live
// ones by name without regard to letter case, missing ones created,
// differing ones updated, nothing live ever deleted.

#include <string>
#include <vector>

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"

namespace vestak::alter {

/// The rows of the stage; on failure the rows that still stand.
RowsResult<LabelResult> ProcessLabels(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

/// The rows of the stage; on failure the rows that still stand.
RowsResult<VariableResult> ProcessVariables(const config::Config* cfg, ApplyMode mode, const RepoTarget& target);

/// "#" and the colour, then a blank and the quoted description when there is one.
std::string formatLabelValue(const model::LabelEntry& label);
/// One row per declared label, in declared order.
std::vector<LabelResult> compareLabels(const std::vector<model::LabelEntry>& declared,
                                       const std::vector<model::LabelEntry>& live);
/// Whether any row would create or update a label.
bool hasLabelChanges(const std::vector<LabelResult>& rows);
/// One scope-skip row (empty name) per refused label write.
std::vector<LabelResult> labelSkippedToResults(const gh::ApplyResult& result);

/// One row per declared variable, in declared order; only values are compared.
std::vector<VariableResult> compareVariables(const std::vector<model::VariableEntry>& declared,
                                             const std::vector<model::VariableEntry>& live);
/// The rows that stand after the write: unchanged ones and those written,
/// then one scope-skip row per refused write.
std::vector<VariableResult> completedVariables(const std::vector<VariableResult>& rows,
                                               const gh::ApplyResult* result);

}  // namespace vestak::alter
