#pragma once
// The Dependabot decision of a run, its file row and its report guidance.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "internal/alter/results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// What a run does with `.github/dependabot.yml`.
enum class dependabotOutcome : uint8_t {
  notRequested = 0,
  foreign = 1,
  unchanged = 2,
  create = 3,
  replace = 4,
};

/// The Dependabot decision of a run. Filled by the plan; read by the run
/// driver, the publication and the local-only refresh.
struct dependabotPlan {
  dependabotOutcome Outcome = dependabotOutcome::notRequested;
  bool GoKnown = false;
  bool GoEnabled = false;
  /// The bytes to publish (marker line and body); empty without output.
  std::string Output;
};

/// The file row of the destination for the plan.
SwatchResult dependabotResult(const dependabotPlan& plan);

/// The "conflict" row for a refusal caused by the state of the
/// destination, its parent or the project root; false for other errors.
bool dependabotConflictResult(const Error& err, SwatchResult& row);

/// Adds the Dependabot guidance to the run's report. The plan may be
/// absent (a run that failed before it was made).
void appendDependabotReporting(ExecuteResult& result, const std::vector<SwatchResult>& rows,
                               const dependabotPlan* plan);

}  // namespace vestak::alter
