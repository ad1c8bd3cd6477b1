#include "internal/alter/social_workflow.hpp"

namespace vestak::alter {

Result<std::shared_ptr<socialWorkflowPreparation>> prepareSocialWorkflow(const config::Config* cfg,
                                                                         const std::string& projectDir) {
  (void)cfg;
  (void)projectDir;
  return std::shared_ptr<socialWorkflowPreparation>();
}

socialWorkflowResult processSocialWorkflowWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                             ApplyMode mode,
                                                             const socialWorkflowPreparation* preparation,
                                                             const files::parentObserver* observer) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  (void)preparation;
  (void)observer;
  return {};
}

}  // namespace vestak::alter
