#pragma once
// The Dependabot file's part of the run's file stage: the plan's row in a
// preview; the publication and its row (or the conflict row of the error
// that stopped it) otherwise.

#include <string>

#include "internal/dependabot/dependabot_parent.hpp"
#include "internal/dependabot/dependabot_plan.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::dependabot {

/// The file rows of `plan` in `mode` and the publication's error. `tracker`
/// (may be null) holds the `.github` directory this run created; `hooks`
/// are the publication's write callbacks.
stage::RowsResult<stage::SwatchResult> processDependabotPlan(const std::string& projectDir, stage::ApplyMode mode,
                                                             const dependabotPlan& plan,
                                                             const dependabotParentCreation* tracker,
                                                             const files::publishHooks& hooks);

}  // namespace vestak::dependabot
