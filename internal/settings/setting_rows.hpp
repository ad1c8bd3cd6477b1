#pragma once
// Setting rows: the row builder of every settings comparison, its text
// helpers, the skip-row helpers and the cut of a declared record down to
// its changed keys.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "internal/gh/operations.hpp"
#include "internal/model/field_table.hpp"
#include "internal/stage/results.hpp"

namespace vestak::settings {

/// Builds the rows of one comparison, all in one section. Every method
/// makes no row when the declared value is absent, else exactly one.
class resultComparer {
 public:
  explicit resultComparer(std::string section) : section_(std::move(section)) {}

  /// Appends a row with the comparer's section.
  void add(stage::RepoSettingResult row);

  void str(std::string_view key, const std::optional<std::string>& declared, const std::optional<std::string>& live);
  void boolean(std::string_view key, const std::optional<bool>& declared, const std::optional<bool>& live);
  /// "enabled"/"disabled" values.
  void enabled(std::string_view key, const std::optional<bool>& declared, const std::optional<bool>& live);
  void count(std::string_view key, const std::optional<int64_t>& declared, const std::optional<int64_t>& live);
  /// Lists compared as sets with multiplicity.
  void set(std::string_view key, const std::optional<std::vector<std::string>>& declared,
           const std::optional<std::vector<std::string>>& live);
  /// The key "languages"; a declared empty list makes no row.
  void languages(const std::optional<std::vector<std::string>>& declared,
                 const std::optional<std::vector<std::string>>& live);

  const std::vector<stage::RepoSettingResult>& rows() const { return rows_; }
  std::vector<stage::RepoSettingResult> take() { return std::move(rows_); }

 private:
  std::string section_;
  std::vector<stage::RepoSettingResult> rows_;
};

/// "true" or "false".
std::string boolText(bool value);
/// "enabled" or "disabled".
std::string enabledText(bool value);
/// The items joined by ", "; "(none)" for an empty list.
std::string listText(const std::vector<std::string>& items);
/// Same texts with the same multiplicity, in any order.
bool equalStringSets(const std::vector<std::string>& a, const std::vector<std::string>& b);

/// A row holding only the given row's section and field, the category and
/// the annotation.
stage::RepoSettingResult skipResult(const stage::RepoSettingResult& row, stage::RepoSettingCategory category,
                                    std::string_view annotation);
std::vector<stage::RepoSettingResult> skipResults(const std::vector<stage::RepoSettingResult>& rows,
                                                  stage::RepoSettingCategory category, std::string_view annotation);
/// One scope-skip row per skipped operation of the apply result (none
/// without one).
std::vector<stage::RepoSettingResult> skippedToResults(const gh::ApplyResult* result);
/// Whether any row is "would set".
bool hasChanges(const std::vector<stage::RepoSettingResult>& rows);
/// Moves the first row of `key` to the end as a scope-skip row of
/// `section`; rows without that key come back unchanged.
std::vector<stage::RepoSettingResult> replaceWithScopeSkip(std::vector<stage::RepoSettingResult> rows,
                                                           std::string_view section, std::string_view key);

/// A new record holding only the declared keys whose rows say "would set".
template <model::SettingsRecord R>
R changedSettings(const R& declared, const std::vector<stage::RepoSettingResult>& rows,
                  std::vector<model::SettingField<R>> (*fieldTable)(const R*)) {
  std::set<std::string> changed;
  for (const stage::RepoSettingResult& row : rows) {
    if (row.Category == stage::RepoSettingCategory::WouldSet) changed.insert(row.Field);
  }
  R out{};
  for (const model::SettingField<R>& field : fieldTable(&declared)) {
    if (changed.count(field.YAMLKey) != 0) field.CopyTo(declared, out);
  }
  return out;
}

/// The GitHub write that a "would set" row of any section stands for: the
/// Actions group of its field, the ruleset, a setup, the topics, the
/// workflow permissions, a security switch, or else the general settings.
gh::OperationKind writeOperationOf(const stage::RepoSettingResult& row);

}  // namespace vestak::settings
