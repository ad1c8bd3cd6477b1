#pragma once
// The plan of the owned destinations: one operation per destination from
// its policy, what stands on disk there and its ownership marker, in the
// fixed managed order (loaders, create-only files, writes, removals).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "internal/managed/selection.hpp"
#include "internal/platform/error.hpp"

namespace vestak::managed {

/// Destination path to rendered bytes; one entry per enabled selection.
using managedRenderedFiles = std::map<std::string, std::string>;

/// An existing regular file at a marked destination without its marker.
class managedOwnershipError : public ErrorNode {
 public:
  explicit managedOwnershipError(std::string path) : Path(std::move(path)) {}
  std::string Message() const override;
  std::string Path;
};

/// A destination whose parent was found unsafe when it was looked at:
/// "managed destination %q has an unsafe parent".
class managedUnsafeParentError : public ErrorNode {
 public:
  explicit managedUnsafeParentError(std::string path) : Path(std::move(path)) {}
  std::string Message() const override;
  std::string Path;
};

enum class managedOperation : uint8_t { None = 0, Write = 1, Remove = 2, Preserve = 3 };

/// "none", "write", "remove", "preserve".
std::string_view operationName(managedOperation op);

enum class managedDestinationKind : uint8_t { Missing = 0, Regular = 1, Symlink = 2, Directory = 3, Other = 4 };

/// What stood at one destination when it was looked at.
struct managedDestinationSnapshot {
  std::string Path;
  managedDestinationKind Kind = managedDestinationKind::Missing;
  /// The whole file, read only for a regular file whose policy is not
  /// protected.
  std::string Content;
  bool UnsafeParent = false;
};

struct managedPlanFile {
  managedSelection Selection;
  managedOperation Operation = managedOperation::None;
  /// The planner's own copy of the rendered bytes of a write.
  std::string Content;
};

struct managedPlan {
  std::vector<managedPlanFile> Files;
};

/// 0 loader; 1 root bootstrap and MCP starter; 2 core and enabled
/// fragment; 3 disabled fragment; 4 anything else.
int managedSelectionRank(const managedSelection& selection);

/// A new list in managed order; duplicate paths, a disabled selection that
/// is no fragment and registry violations are errors.
Result<std::vector<managedSelection>> orderManagedSelections(const std::vector<managedSelection>& selections);

/// The operation of one destination. `rendered` may be null for a disabled
/// selection.
Result<managedPlanFile> planManagedFile(const managedRenderedFiles* rendered, const managedDestinationSnapshot& snapshot,
                                        const managedSelection& selection);

/// One operation per selection, from its rendered content and snapshot.
Result<managedPlan> planManagedFiles(const std::vector<managedSelection>& selections,
                                     const managedRenderedFiles& rendered,
                                     const std::vector<managedDestinationSnapshot>& snapshots);

/// The first violation of the plan rules, or no error.
Error validateManagedPlan(const std::vector<managedPlanFile>& files);

}  // namespace vestak::managed
