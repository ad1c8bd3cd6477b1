#pragma once
// The Dependabot snapshot of the project and the race-safe publication of
// `.github/dependabot.yml`.

#include <memory>
#include <string>

#include "internal/alter/dependabot_parent.hpp"
#include "internal/alter/dependabot_plan.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// Inspects the destination and plans it for the configuration. Absent
/// (no plan) until the planner is in place.
Result<std::shared_ptr<dependabotPlan>> prepareDependabotExecution(const config::Config* cfg,
                                                                  const std::string& projectDir);

/// Whether the new file stands at the destination, beside the error that
/// may have followed its publication.
struct dependabotPublication {
  bool published = false;
  Error err;
};

/// Publishes the plan's bytes; `parent` is the `.github` the run's tracker
/// created (may be absent).
dependabotPublication applyDependabotPlanWithParentAndHooks(const std::string& projectDir,
                                                            const dependabotCreatedParent* parent,
                                                            const dependabotPlan& plan,
                                                            const files::managedApplyHooks& hooks);

}  // namespace vestak::alter
