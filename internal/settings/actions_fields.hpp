#pragma once
// The fixed table of the eight keys of the `actions` section: their order,
// the remote write that applies each, and how each is shown and compared.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/gh/operations.hpp"
#include "internal/model/settings.hpp"

namespace vestak::settings {

/// The remote write that applies a key.
enum class actionsFieldGroup : int {
  actionsGroupCore = 0,
  actionsGroupSelected = 1,
  actionsGroupRetention = 2,
  actionsGroupForkApproval = 3,
};

/// The operation kind of the group's write (3, 4, 30 or 32).
gh::OperationKind writeOperation(actionsFieldGroup group);

/// One key of the table.
struct actionsField {
  /// Dotted below `actions`.
  std::string key;
  actionsFieldGroup group;
  /// Whether the declaration holds the key.
  std::function<bool(const model::ActionsSettings& declared)> declared;
  /// The declared value as text, and whether the live value equals it.
  std::function<std::pair<std::string, bool>(const model::ActionsSettings& declared,
                                             const model::ActionsSettings& live)>
      compare;
};

/// The eight rows in report order.
const std::vector<actionsField>& actionsFields();

/// The group of a key, or none when the key is not in the table.
std::optional<actionsFieldGroup> actionsFieldGroupFor(std::string_view key);
/// Whether the key is in the table.
inline bool isActionsPolicyField(std::string_view key) { return actionsFieldGroupFor(key).has_value(); }
/// The keys of the rows in the given groups, in table order.
std::vector<std::string> actionsFieldNames(const std::set<actionsFieldGroup>& groups);
/// Whether any row of the group is declared.
bool actionsGroupSet(const model::ActionsSettings& declared, actionsFieldGroup group);
/// Whether any row of any group is declared.
bool actionsConfigured(const model::ActionsSettings& declared);
/// The live value as text in the table's formats; empty when absent or
/// not a key of the table.
std::string actionsLiveValue(std::string_view key, const model::ActionsSettings& live);

}  // namespace vestak::settings
