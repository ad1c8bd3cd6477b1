/*
 * Preparing succeeds with a null plan, and applying returns a default publication, with published
 * false. Neither reads its arguments.
 */
#include "internal/alter/dependabot_publish.hpp"

namespace vestak::alter {

Result<std::shared_ptr<dependabotPlan>> prepareDependabotExecution(const config::Config* cfg,
                                                                  const std::string& projectDir) {
  (void)cfg;
  (void)projectDir;
  // The result is ok but holds a null pointer, so callers must test the pointer too before using
  // the plan.
  return std::shared_ptr<dependabotPlan>();
}

dependabotPublication applyDependabotPlanWithParentAndHooks(const std::string& projectDir,
                                                            const dependabotCreatedParent* parent,
                                                            const dependabotPlan& plan,
                                                            const files::managedApplyHooks& hooks) {
  (void)projectDir;
  (void)parent;
  (void)plan;
  (void)hooks;
  return {};
}

}  // namespace vestak::alter
