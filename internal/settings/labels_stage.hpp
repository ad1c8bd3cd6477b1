#pragma once
// The labels and Actions variables stages: declared entries matched to live
// ones by name without regard to letter case, missing ones created,
// differing ones updated, nothing live ever deleted.

#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/gh/operations.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::settings {

/// One outcome for one repository label.
struct LabelResult {
  std::string Name;
  stage::LabelCategory Category = stage::LabelCategory::NoChange;
  /// The declared colour and description as text.
  std::string Value;
  /// The live label in the same form; empty for a new label.
  std::string Before;
  std::string Annotation;
  gh::Operation Operation;

  bool operator==(const LabelResult&) const = default;
};

/// One outcome for one Actions variable.
struct VariableResult {
  std::string Name;
  stage::LabelCategory Category = stage::LabelCategory::NoChange;
  /// The shown value: the declared value quoted, or "live -> declared".
  std::string Value;
  std::string Before;
  std::string After;
  std::string Annotation;
  gh::Operation Operation;

  bool operator==(const VariableResult&) const = default;
};

/// The rows of the stage; on failure the rows that still stand.
stage::RowsResult<LabelResult> ProcessLabels(const config::Config* cfg, stage::ApplyMode mode,
                                             const stage::RepoTarget& target);

/// The rows of the stage; on failure the rows that still stand.
stage::RowsResult<VariableResult> ProcessVariables(const config::Config* cfg, stage::ApplyMode mode,
                                                   const stage::RepoTarget& target);

/// "#" and the colour, then a blank and the quoted description when there is one.
std::string formatLabelValue(const model::LabelEntry& label);
/// One row per declared label, in declared order.
std::vector<LabelResult> compareLabels(const std::vector<model::LabelEntry>& declared,
                                       const std::vector<model::LabelEntry>& live);
/// Whether any row would create or update a label.
bool hasLabelChanges(const std::vector<LabelResult>& rows);
/// One scope-skip row (empty name) per refused label write.
std::vector<LabelResult> labelSkippedToResults(const gh::ApplyResult& result);
/// The rows that stand after a write that failed part-way: unchanged ones
/// and those written, then one scope-skip row per refused write.
std::vector<LabelResult> completedLabels(const std::vector<LabelResult>& rows, const gh::ApplyResult& result);

/// One row per declared variable, in declared order; only values are compared.
std::vector<VariableResult> compareVariables(const std::vector<model::VariableEntry>& declared,
                                             const std::vector<model::VariableEntry>& live);
/// The rows that stand after the write: unchanged ones and those written,
/// then one scope-skip row per refused write.
std::vector<VariableResult> completedVariables(const std::vector<VariableResult>& rows, const gh::ApplyResult* result);

}  // namespace vestak::settings
