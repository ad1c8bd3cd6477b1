/*
 * Turns a Dependabot plan into its result row, publishing the plan first when the mode writes.
 */
#include "internal/dependabot/dependabot_stage.hpp"

#include "internal/dependabot/dependabot_publish.hpp"

namespace vestak::dependabot {

stage::RowsResult<stage::SwatchResult> processDependabotPlan(const std::string& projectDir, stage::ApplyMode mode,
                                                             const dependabotPlan& plan,
                                                             const dependabotParentCreation* tracker,
                                                             const files::publishHooks& hooks) {
  stage::RowsResult<stage::SwatchResult> out;
  if (!stage::ShouldWrite(mode)) {
    out.value.push_back(dependabotResult(plan));
    return out;
  }
  const dependabotCreatedParent* parent = tracker ? tracker->confirmedParent() : nullptr;
  files::publication published = applyDependabotPlanWithParentAndHooks(projectDir, parent, plan, hooks);
  // An error can follow a publication that already put the file in place; the plan's row is then
  // still true, and the error is returned beside it.
  if (!published.err || published.changed) {
    out.value.push_back(dependabotResult(plan));
  } else {
    stage::SwatchResult row;
    // An error that is not a conflict adds no row and shows only in out.err.
    if (dependabotConflictResult(published.err, row)) out.value.push_back(row);
  }
  out.err = published.err;
  return out;
}

}  // namespace vestak::dependabot
