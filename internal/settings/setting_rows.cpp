/*
 * Turns pairs of declared and live values into result rows, and rows into skips or write
 * operations. A resultComparer is filled key by key: each typed method returns early when nothing
 * is declared, otherwise renders both sides as text, decides equality on the typed values and
 * hands the row to add, which stamps the section. The remaining functions work on finished rows:
 * they look for changes, rewrite rows as skips, or map a row to the GitHub write it needs.
 */
#include "internal/settings/setting_rows.hpp"

#include <algorithm>

#include "internal/config/validate_messages.hpp"
#include "internal/settings/actions_fields.hpp"

namespace vestak::settings {

namespace {

// Takes its argument by value, so sorting works on a copy and the caller's list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

std::string joined(const std::vector<std::string>& items) { return config::joinTexts(items, ", "); }

// Builds a row without a section, which add fills in. The category comes from the caller's verdict
// and not from the two texts, since an absent live value and an empty one can both show as "".
stage::RepoSettingResult compared(std::string_view key, std::string value, std::string before, bool same) {
  stage::RepoSettingResult row;
  row.Field = std::string(key);
  row.Category = same ? stage::RepoSettingCategory::NoChange : stage::RepoSettingCategory::WouldSet;
  row.Value = std::move(value);
  row.Before = std::move(before);
  return row;
}

}  // namespace

// Overwrites whatever section the row came with, so all rows of one comparer agree.
void resultComparer::add(stage::RepoSettingResult row) {
  row.Section = section_;
  rows_.push_back(std::move(row));
}

void resultComparer::str(std::string_view key, const std::optional<std::string>& declared,
                         const std::optional<std::string>& live) {
  if (!declared) return;
  // An absent live value is a change even when the declared text is empty: declared "" against
  // nothing gives "would set" with both texts "".
  add(compared(key, *declared, live.value_or(""), live && *live == *declared));
}

void resultComparer::boolean(std::string_view key, const std::optional<bool>& declared,
                             const std::optional<bool>& live) {
  if (!declared) return;
  add(compared(key, boolText(*declared), live ? boolText(*live) : "", live && *live == *declared));
}

void resultComparer::enabled(std::string_view key, const std::optional<bool>& declared,
                             const std::optional<bool>& live) {
  if (!declared) return;
  add(compared(key, enabledText(*declared), live ? enabledText(*live) : "", live && *live == *declared));
}

void resultComparer::count(std::string_view key, const std::optional<int64_t>& declared,
                           const std::optional<int64_t>& live) {
  if (!declared) return;
  add(compared(key, std::to_string(*declared), live ? std::to_string(*live) : "", live && *live == *declared));
}

void resultComparer::set(std::string_view key, const std::optional<std::vector<std::string>>& declared,
                         const std::optional<std::vector<std::string>>& live) {
  if (!declared) return;
  std::string value = listText(*declared);
  bool same = live && equalStringSets(*declared, *live);
  std::string before;
  // When the lists match, the before text reuses the declared order, so a mere reordering doesn't
  // look like a difference. Declared y, x against live x, y shows "y, x" twice; declared x against
  // live z, w shows "z, w" as it came.
  if (live) before = same ? value : listText(*live);
  add(compared(key, value, before, same));
}

void resultComparer::languages(const std::optional<std::vector<std::string>>& declared,
                               const std::optional<std::vector<std::string>>& live) {
  // An empty list is treated like an undeclared one here, unlike in set, where it is a value of
  // its own.
  if (!declared || declared->empty()) return;
  // Both sides are shown sorted, so the texts line up whatever order was declared: go, actions
  // reads "actions, go".
  std::string value = joined(sorted(*declared));
  std::string before;
  if (live) before = live->empty() ? "(none)" : joined(sorted(*live));
  add(compared("languages", value, before, live && equalStringSets(*declared, *live)));
}

std::string boolText(bool value) { return value ? "true" : "false"; }

std::string enabledText(bool value) { return value ? "enabled" : "disabled"; }

std::string listText(const std::vector<std::string>& items) {
  if (items.empty()) return "(none)";
  return joined(items);
}

bool equalStringSets(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Unequal lengths can't match, so this avoids copying and sorting both lists.
  if (a.size() != b.size()) return false;
  // Sorting keeps duplicates, so a, a, b differs from a, b, b although both hold the same distinct
  // texts.
  return sorted(a) == sorted(b);
}

// Starts from a fresh row, so the value and before texts of the source row are deliberately not
// carried over: a skipped key shows no pending change.
stage::RepoSettingResult skipResult(const stage::RepoSettingResult& row, stage::RepoSettingCategory category,
                                    std::string_view annotation) {
  stage::RepoSettingResult out;
  out.Section = row.Section;
  out.Field = row.Field;
  out.Category = category;
  out.Annotation = std::string(annotation);
  return out;
}

std::vector<stage::RepoSettingResult> skipResults(const std::vector<stage::RepoSettingResult>& rows,
                                                  stage::RepoSettingCategory category, std::string_view annotation) {
  std::vector<stage::RepoSettingResult> out;
  out.reserve(rows.size());
  for (const stage::RepoSettingResult& row : rows) out.push_back(skipResult(row, category, annotation));
  return out;
}

std::vector<stage::RepoSettingResult> skippedToResults(const gh::ApplyResult* result) {
  std::vector<stage::RepoSettingResult> out;
  if (!result) return out;
  for (const gh::SkippedOperation& skipped : result->skipped) {
    stage::RepoSettingResult row;
    // These rows are identified by their operation; section and field stay empty because a skipped
    // operation isn't tied to one key here.
    row.Operation = skipped.operation;
    row.Category = stage::RepoSettingCategory::WouldSkipScope;
    row.Annotation = std::string(stage::kTokenMissingScope);
    out.push_back(std::move(row));
  }
  return out;
}

bool hasChanges(const std::vector<stage::RepoSettingResult>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const stage::RepoSettingResult& r) {
    return r.Category == stage::RepoSettingCategory::WouldSet;
  });
}

std::vector<stage::RepoSettingResult> replaceWithScopeSkip(std::vector<stage::RepoSettingResult> rows,
                                                           std::string_view section, std::string_view key) {
  auto found =
      std::find_if(rows.begin(), rows.end(), [&](const stage::RepoSettingResult& r) { return r.Field == key; });
  if (found == rows.end()) return rows;
  // The erase invalidates the iterator, so the new row is built from the arguments and not from
  // the removed one. Its section is therefore the caller's, even if the old row had another.
  rows.erase(found);
  stage::RepoSettingResult skip;
  skip.Section = std::string(section);
  skip.Field = std::string(key);
  skip.Category = stage::RepoSettingCategory::WouldSkipScope;
  skip.Annotation = std::string(stage::kTokenMissingScope);
  rows.push_back(std::move(skip));
  return rows;
}

gh::OperationKind writeOperationOf(const stage::RepoSettingResult& row) {
  using stage::SettingSection;
  std::optional<SettingSection> section = stage::settingSection(row.Section);
  std::optional<actionsFieldGroup> group;
  // The section is tested before any field name because names such as "enabled" or "state" mean
  // nothing without it. An Actions field that belongs to no group falls through to the name checks
  // below.
  if (section == SettingSection::Actions) group = actionsFieldGroupFor(row.Field);
  if (group) return writeOperation(*group);
  if (section == SettingSection::Ruleset) return gh::OperationKind::kSetRuleset;
  if (section == SettingSection::CodeQuality) return gh::OperationKind::kSetCodeQualitySetup;
  if (section == SettingSection::CodeScanning) return gh::OperationKind::kSetCodeScanningSetup;
  if (row.Field == "topics") return gh::OperationKind::kSetTopics;
  if (row.Field == "default_workflow_permissions" || row.Field == "can_approve_pull_request_reviews") {
    return gh::OperationKind::kSetWorkflowPermissions;
  }
  if (row.Field == "vulnerability_alerts_enabled") return gh::OperationKind::kSetVulnerabilityAlerts;
  if (row.Field == "automated_security_fixes_enabled") return gh::OperationKind::kSetAutomatedSecurityFixes;
  if (row.Field == "private_vulnerability_reporting_enabled") {
    return gh::OperationKind::kSetPrivateVulnerabilityReporting;
  }
  return gh::OperationKind::kPatchRepoSettings;
}

}  // namespace vestak::settings
