#pragma once
// The tracker of a `.github` directory that this run must create for the
// Dependabot file: created once, under a private name, then published.

#include <memory>
#include <optional>

#include "internal/alter/dependabot_plan.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// The published `.github` of this run.
struct dependabotCreatedParent {
  platform::FileInfo identity;
};

/// The tracker; exists only for a plan that creates the file while
/// `.github` is missing.
class dependabotParentCreation {
 public:
  virtual ~dependabotParentCreation() = default;
  /// The publish and observe hooks bound to this tracker.
  virtual files::parentObserver observer() = 0;
  /// The created parent once published, else none.
  virtual const dependabotCreatedParent* confirmedParent() const = 0;
  /// Closes the kept handle.
  virtual Error close() = 0;
};

/// A tracker for the plan, or none when the plan needs none.
std::shared_ptr<dependabotParentCreation> newDependabotParentCreation(const dependabotPlan& plan);

/// A replacement for closing the tracker (tests of the run).
using dependabotParentCloseFunc = std::function<Error(dependabotParentCreation*)>;

/// The callback's result when given, else `close` of the tracker (none
/// without a tracker).
Error closeDependabotParent(dependabotParentCreation* tracker, const dependabotParentCloseFunc& closeHook);

}  // namespace vestak::alter
