/*
 * Makes no tracker for any plan. Closing prefers the caller's hook, even for a null tracker, and
 * otherwise closes an existing tracker.
 */
#include "internal/alter/dependabot_parent.hpp"

namespace vestak::alter {

std::shared_ptr<dependabotParentCreation> newDependabotParentCreation(const dependabotPlan& plan) {
  (void)plan;
  return nullptr;
}

Error closeDependabotParent(dependabotParentCreation* tracker, const dependabotParentCloseFunc& closeHook) {
  if (closeHook) return closeHook(tracker);
  if (!tracker) return Error();
  return tracker->close();
}

}  // namespace vestak::alter
