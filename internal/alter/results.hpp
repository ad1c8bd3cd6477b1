#pragma once
// The vocabulary of one alteration run: the result rows the stages return
// with their category words and the repository target every GitHub stage
// receives (both defined in internal/stage, shared with the feature
// packages), the label and variable rows, what a run returns and the
// placeholder context of the swatch writer.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/gh/client.hpp"
#include "internal/gh/operations.hpp"
#include "internal/output/document.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"
#include "internal/stage/results.hpp"

namespace vestak::alter {

using stage::SwatchCategory;
using stage::kWouldCopy;
using stage::kWouldOverwrite;
using stage::kWouldUpdate;
using stage::kWouldRemove;
using stage::kNoChange;
using stage::kSkipped;
using stage::kConflict;

using stage::SwatchReason;
using stage::kReasonModeNever;
using stage::kReasonNotConfigured;
using stage::kReasonNotOwned;
using stage::kReasonExistingRootPreserved;
using stage::kReasonFirstFitExists;
using stage::kReasonWaitsForRemote;
using stage::SwatchResult;

using stage::RepoSettingCategory;
using stage::kWouldSet;
using stage::kWouldSkip;
using stage::kWouldSkipScope;
using stage::kTokenMissingScope;
using stage::kEnforcedByOwner;
using stage::RepoSettingResult;

using stage::RowsResult;
using stage::RepoTarget;

/// The outcome word of a label or variable row.
using LabelCategory = std::string;
inline constexpr std::string_view kWouldCreate = "would create";

/// One outcome for one repository label.
struct LabelResult {
  std::string Name;
  LabelCategory Category;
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
  LabelCategory Category;
  /// The shown value: the declared value quoted, or "live -> declared".
  std::string Value;
  std::string Before;
  std::string After;
  std::string Annotation;
  gh::Operation Operation;

  bool operator==(const VariableResult&) const = default;
};

/// What a run returns beside its error; on failure the partial report.
struct ExecuteResult {
  output::Document Report;
  /// The aligned result lines, then every text the reporting steps
  /// appended (guidance texts included), in the order appended.
  std::string PlainText;
};

/// The values that fill swatch placeholders, and the pre-rendered Go
/// swatches by project path.
struct TokenContext {
  std::string Username;
  /// The repository's GitHub host; empty: github.com.
  std::string Host;
  std::string Owner;
  std::string Repo;
  /// Used for the Go swatches only when GoSwatches is absent.
  std::string DefaultBranch;
  std::optional<std::map<std::string, std::string>> GoSwatches;

  /// The swatch content with its placeholders filled.
  std::string Substitute(std::string_view content, std::string_view path) const;
  /// Whether the swatch at `path` holds a placeholder that only the
  /// repository can fill, and no repository is known.
  bool WaitsForRepository(std::string_view path) const;
};

}  // namespace vestak::alter
