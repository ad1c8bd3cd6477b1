#include "internal/alter/managed_execution.hpp"

namespace vestak::alter {

std::set<std::string> managedExcludedPaths() { return {".github/dependabot.yml"}; }

Result<std::shared_ptr<managedExecution>> prepareManagedExecution(config::Config* cfg, const std::string& projectDir,
                                                                  const managedRenderFunc& render) {
  (void)cfg;
  (void)projectDir;
  (void)render;
  return std::shared_ptr<managedExecution>();
}

Result<std::vector<SwatchResult>> managedConfirmedResults(const std::vector<SwatchResult>& planned,
                                                          const std::vector<managedApplyResult>& applied) {
  (void)applied;
  return planned;
}

bool managedConflictResult(const Error& err, SwatchResult& row) {
  (void)err;
  row = SwatchResult{};
  return false;
}

}  // namespace vestak::alter
