/*
 * Returns an empty result for any project directory and mode.
 */
#include "internal/alter/retired_workflows.hpp"

namespace vestak::alter {

RowsResult<SwatchResult> ProcessRetiredWorkflows(const std::string& projectDir, ApplyMode mode) {
  (void)projectDir;
  (void)mode;
  return {};
}

}  // namespace vestak::alter
