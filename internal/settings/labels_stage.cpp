/*
 * Brings repository labels and Actions variables up to the declared ones by reading the live list,
 * comparing by name key and applying the differences. In both stages the rows double as plan and
 * report: compareLabels and compareVariables fill them, and after a write the refused operations
 * are added as skip rows. Labels keep the full plan unless the write fails, when completedLabels
 * cuts it to what stands; variables go through completedVariables after every write. A read
 * refused for lack of scope is an error for labels but a single skip row for variables.
 */
#include "internal/settings/labels_stage.hpp"

#include <map>
#include <set>

#include "internal/gh/errors.hpp"
#include "internal/gh/labels.hpp"
#include "internal/gh/variables.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::settings {

namespace {

using model::LabelEntry;
using model::VariableEntry;

// The map points into `live`, so the list must outlive it and stay unchanged.
template <class Entry>
std::map<std::string, const Entry*> byNameKey(const std::vector<Entry>& live) {
  std::map<std::string, const Entry*> out;
  for (const Entry& entry : live) out[gh::nameKey(entry.Name)] = &entry;  // a later one wins
  return out;
}

/// The rows that stand after a write: the unchanged ones and those whose
/// entry `result` names as applied (by the operation's member `name`).
template <class Row>
std::vector<Row> standingRows(const std::vector<Row>& rows, const gh::ApplyResult& result,
                              std::string gh::Operation::*name) {
  // Names are compared by key, so a row still matches its operation when the letter case differs.
  // `name` selects the label or the variable member, which lets both stages share this filter.
  std::set<std::string> applied;
  for (const gh::Operation& op : result.applied) applied.insert(gh::nameKey(op.*name));
  std::vector<Row> out;
  for (const Row& row : rows) {
    if (row.Category == stage::LabelCategory::NoChange || applied.count(gh::nameKey(row.Name)) != 0) out.push_back(row);
  }
  return out;
}

}  // namespace

std::string formatLabelValue(const LabelEntry& label) {
  if (label.Description.empty()) return "#" + label.Color;
  return "#" + label.Color + " " + platform::Quote(label.Description);
}

bool hasLabelChanges(const std::vector<LabelResult>& rows) {
  for (const LabelResult& row : rows) {
    if (row.Category == stage::LabelCategory::WouldCreate || row.Category == stage::LabelCategory::WouldUpdate)
      return true;
  }
  return false;
}

std::vector<LabelResult> compareLabels(const std::vector<LabelEntry>& declared, const std::vector<LabelEntry>& live) {
  const auto liveByKey = byNameKey(live);
  std::vector<LabelResult> rows;
  for (const LabelEntry& want : declared) {
    LabelResult row;
    row.Name = want.Name;
    row.Value = formatLabelValue(want);
    auto found = liveByKey.find(gh::nameKey(want.Name));
    if (found == liveByKey.end()) {
      row.Category = stage::LabelCategory::WouldCreate;
    } else {
      row.Before = formatLabelValue(*found->second);
      // Texts that differ need not mean a change: declared "#0E8A16" over live "#0e8a16" stays "no
      // change", because LabelNeedsUpdate decides and not the formatted text.
      row.Category = model::LabelNeedsUpdate(*found->second, want) ? stage::LabelCategory::WouldUpdate
                                                                   : stage::LabelCategory::NoChange;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Which label was refused can be read only from Operation, since the row itself names none.
std::vector<LabelResult> labelSkippedToResults(const gh::ApplyResult& result) {
  std::vector<LabelResult> rows;
  for (const gh::SkippedOperation& skipped : result.skipped) {
    LabelResult row;
    row.Category = stage::LabelCategory::WouldSkipScope;
    row.Annotation = std::string(stage::kTokenMissingScope);
    row.Operation = skipped.operation;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<VariableResult> compareVariables(const std::vector<VariableEntry>& declared,
                                             const std::vector<VariableEntry>& live) {
  const auto liveByKey = byNameKey(live);
  std::vector<VariableResult> rows;
  for (const VariableEntry& want : declared) {
    const std::string wanted = want.Value.value_or("");
    VariableResult row;
    row.Name = want.Name;
    row.Value = platform::Quote(wanted);
    // Copied before Value may turn into the "live -> declared" form: live "a" and declared "b" end
    // with After as "b" and Value as "a" -> "b".
    row.After = row.Value;
    auto found = liveByKey.find(gh::nameKey(want.Name));
    if (found == liveByKey.end()) {
      row.Category = stage::LabelCategory::WouldCreate;
    } else if (found->second->Value == want.Value) {
      // Only the value decides, so a live `foo` under a declared `FOO` with the same value is
      // unchanged; Before stays empty for such a row.
      row.Category = stage::LabelCategory::NoChange;
    } else {
      const std::string before = platform::Quote(found->second->Value.value_or(""));
      row.Category = stage::LabelCategory::WouldUpdate;
      row.Value = before + " -> " + row.After;
      row.Before = before;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<LabelResult> completedLabels(const std::vector<LabelResult>& rows, const gh::ApplyResult& result) {
  std::vector<LabelResult> out = standingRows(rows, result, &gh::Operation::label);
  for (LabelResult& skip : labelSkippedToResults(result)) out.push_back(std::move(skip));
  return out;
}

std::vector<VariableResult> completedVariables(const std::vector<VariableResult>& rows, const gh::ApplyResult* result) {
  // A null result counts as nothing applied, leaving just the unchanged rows.
  std::vector<VariableResult> out = standingRows(rows, result ? *result : gh::ApplyResult{}, &gh::Operation::variable);
  if (!result) return out;
  for (const gh::SkippedOperation& skipped : result->skipped) {
    VariableResult row;
    row.Name = skipped.operation.variable;
    row.Category = stage::LabelCategory::WouldSkipScope;
    row.Annotation = std::string(stage::kTokenMissingScope);
    row.Operation = skipped.operation;
    out.push_back(std::move(row));
  }
  return out;
}

stage::RowsResult<LabelResult> ProcessLabels(const config::Config* cfg, stage::ApplyMode mode,
                                             const stage::RepoTarget& target) {
  if (!(cfg && !cfg->Labels.empty())) return {};
  if (target.missingRepo("Labels")) return {};
  auto live = gh::ReadLabels(*target.Client, target.Owner, target.Repo);
  if (!live.ok()) return {{}, live.error()};
  std::vector<LabelResult> rows = compareLabels(cfg->Labels, *live);
  // Without a creation or an update the write call is left out altogether.
  if (stage::ShouldWrite(mode) && hasLabelChanges(rows)) {
    gh::LabelsApplied applied = gh::ApplyLabels(*target.Client, target.Owner, target.Repo, cfg->Labels, *live);
    // A failed write may have got part of the way, so the plan is cut down to unchanged, applied
    // and refused entries; after success the full plan is kept.
    if (applied.err) return {completedLabels(rows, applied.value), applied.err};
    for (LabelResult& skip : labelSkippedToResults(applied.value)) rows.push_back(std::move(skip));
  }
  return {std::move(rows), Error()};
}

stage::RowsResult<VariableResult> ProcessVariables(const config::Config* cfg, stage::ApplyMode mode,
                                                   const stage::RepoTarget& target) {
  if (!(cfg && !cfg->Variables.empty())) return {};
  if (target.missingRepo("Variables")) return {};
  auto live = gh::ReadVariables(*target.Client, target.Owner, target.Repo);
  if (!live.ok()) {
    // Only a missing scope is softened into a nameless skip row with no error; other read failures
    // end the stage with their error.
    if (!live.error().Is<gh::ErrInsufficientScope>()) return {{}, live.error()};
    VariableResult skip;
    skip.Category = stage::LabelCategory::WouldSkipScope;
    skip.Annotation = std::string(stage::kTokenMissingScope);
    skip.Operation = gh::Op(gh::OperationKind::kFetchVariables);
    return {{std::move(skip)}, Error()};
  }
  std::vector<VariableResult> rows = compareVariables(cfg->Variables, *live);
  if (!stage::ShouldWrite(mode)) return {std::move(rows), Error()};
  // There is no check for changes first, unlike with labels, and the rows are filtered on success
  // and failure alike: a planned row that was not applied drops out.
  gh::VariablesApplied applied = gh::ApplyVariables(*target.Client, target.Owner, target.Repo, cfg->Variables, &*live);
  return {completedVariables(rows, &applied.value), applied.err};
}

}  // namespace vestak::settings
