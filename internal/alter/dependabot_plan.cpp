/*
 * Gives the same skipped row for every plan, converts no error into a conflict row and leaves the
 * report untouched.
 */
#include "internal/alter/dependabot_plan.hpp"

namespace vestak::alter {

SwatchResult dependabotResult(const dependabotPlan& plan) {
  (void)plan;
  return SwatchResult{".github/dependabot.yml", std::string(kSkipped), std::string(kReasonNotConfigured)};
}

bool dependabotConflictResult(const Error& err, SwatchResult& row) {
  (void)err;
  // Clears whatever the caller's row held, even though the answer is false.
  row = SwatchResult{};
  return false;
}

void appendDependabotReporting(ExecuteResult& result, const std::vector<SwatchResult>& rows,
                               const dependabotPlan* plan) {
  (void)result;
  (void)rows;
  (void)plan;
}

}  // namespace vestak::alter
