#pragma once
// The plain text of an alteration run: one line per result, a label
// column padded to a common width and a text column; and the two generic
// helpers the report shares with it.

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "internal/settings/labels_stage.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::alter {

/// One plain line.
struct outputLine {
  std::string label;
  std::string text;
};

/// The rows without those whose action key was refused in the same run:
/// every row's skip key (when it has one) voids the rows whose action key
/// equals it. The skip rows themselves stay.
template <class Row, class Key>
std::vector<Row> removeSkipped(const std::vector<Row>& rows, const std::function<std::optional<Key>(const Row&)>& skipKey,
                               const std::function<std::optional<Key>(const Row&)>& actionKey) {
  std::set<Key> skipped;
  for (const Row& row : rows) {
    if (std::optional<Key> key = skipKey(row)) skipped.insert(*key);
  }
  if (skipped.empty()) return rows;
  std::vector<Row> out;
  for (const Row& row : rows) {
    std::optional<Key> key = actionKey(row);
    if (key && skipped.count(*key) != 0) continue;
    out.push_back(row);
  }
  return out;
}

/// A stable sort by rank, then by key (bytes; the empty text first).
template <class Row>
std::vector<Row> sortResults(std::vector<Row> rows, const std::function<int(const Row&)>& rank,
                             const std::function<std::string(const Row&)>& key) {
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return key(a) < key(b);
  });
  return rows;
}

// Key functions of the scope filter.
std::optional<int> repoSkippedKind(const stage::RepoSettingResult& row);
std::optional<int> repoActionKind(const stage::RepoSettingResult& row);
std::optional<std::string> labelSkippedName(const settings::LabelResult& row);
std::optional<std::string> labelActionName(const settings::LabelResult& row);

/// The repository and label rows without the writes voided by a scope
/// refusal of the same run.
std::vector<stage::RepoSettingResult> removeSkippedRepo(const std::vector<stage::RepoSettingResult>& rows);
std::vector<settings::LabelResult> removeSkippedLabels(const std::vector<settings::LabelResult>& rows);

/// The row word of a category; in the apply modes its past tense where it
/// has one ("set", "copied", "created", "removed", "updated", "overwritten").
std::string outputCategory(stage::SwatchCategory category, stage::ApplyMode mode);
std::string outputCategory(stage::RepoSettingCategory category, stage::ApplyMode mode);
std::string outputCategory(stage::LabelCategory category, stage::ApplyMode mode);
/// The label column for the shown word: the word, the annotation when
/// shown, ":".
std::string annotatedLabel(std::string word, std::string_view annotation, bool showAnnotation);
/// The label column of a row: its (past-tense) word, the annotation when
/// shown, ":".
template <class Category>
std::string resultLabel(Category category, std::string_view annotation, bool showAnnotation, stage::ApplyMode mode) {
  return annotatedLabel(outputCategory(category, mode), annotation, showAnnotation);
}

std::vector<outputLine> repoLines(const std::vector<stage::RepoSettingResult>& rows, stage::ApplyMode mode);
std::vector<outputLine> labelLines(const std::vector<settings::LabelResult>& rows, stage::ApplyMode mode);
std::vector<outputLine> variableLines(const std::vector<settings::VariableResult>& rows, stage::ApplyMode mode);
std::vector<outputLine> swatchLines(const std::vector<stage::SwatchResult>& rows, stage::ApplyMode mode);

/// The whole plain text (empty when no row gives a line).
std::string FormatOutput(const std::vector<stage::RepoSettingResult>& repo,
                         const std::vector<settings::LabelResult>& labels,
                         const std::vector<settings::VariableResult>& variables,
                         const std::vector<stage::SwatchResult>& files, stage::ApplyMode mode);

}  // namespace vestak::alter
