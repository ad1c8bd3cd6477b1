/*
 * The short form forwards to the hooked one with default hooks; the hooked form ignores its
 * arguments and returns an outcome with no results and no error.
 */
#include "internal/alter/managed_apply.hpp"

namespace vestak::alter {

managedApplyOutcome applyManagedFilesWithHooks(const std::string& projectDir, const managed::managedPlan& plan,
                                               const files::managedApplyHooks& hooks) {
  (void)projectDir;
  (void)plan;
  (void)hooks;
  return {};
}

managedApplyOutcome applyManagedFiles(const std::string& projectDir, const managed::managedPlan& plan) {
  return applyManagedFilesWithHooks(projectDir, plan, files::managedApplyHooks{});
}

}  // namespace vestak::alter
