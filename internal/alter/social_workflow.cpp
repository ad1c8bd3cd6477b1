/*
 * Plans the social workflow ahead of a run and later turns that plan into at most one file row.
 * The plan travels between the two calls behind an opaque base pointer, and a null pointer,
 * meaning nothing to do, makes the later call return an empty result.
 */
#include "internal/alter/social_workflow.hpp"

#include "internal/social/assets_workflow.hpp"

namespace vestak::alter {

namespace {

struct preparation : socialWorkflowPreparation {
  social::SocialWorkflowPlan plan;
};

}  // namespace

Result<std::shared_ptr<socialWorkflowPreparation>> prepareSocialWorkflow(const config::Config* cfg,
                                                                         const std::string& projectDir) {
  if (!cfg) return std::shared_ptr<socialWorkflowPreparation>();
  auto plan = social::planSocialWorkflow(*cfg, projectDir);
  if (!plan.ok()) return plan.error();
  if (!*plan) return std::shared_ptr<socialWorkflowPreparation>();
  auto prep = std::make_shared<preparation>();
  prep->plan = std::move(**plan);
  return std::shared_ptr<socialWorkflowPreparation>(prep);
}

socialWorkflowResult processSocialWorkflowWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                             stage::ApplyMode mode,
                                                             const socialWorkflowPreparation* preparation,
                                                             const files::parentObserver* observer) {
  socialWorkflowResult out;
  // `struct` is needed because the parameter hides the type's name. The cast gives null for a null
  // preparation, which the next check relies on.
  auto* prep = dynamic_cast<const struct preparation*>(preparation);
  if (!prep || !cfg) return out;
  if (!stage::ShouldWrite(mode)) {
    if (prep->plan.Result) out.value = *prep->plan.Result;
    return out;
  }
  // A writing run uses the stored plan only as its go-ahead: the row comes from this call, not
  // from prep->plan.
  auto row = social::applySocialWorkflow(*cfg, projectDir, observer);
  if (!row.ok()) {
    out.err = row.error();
    return out;
  }
  if (*row) out.value = **row;
  return out;
}

}  // namespace vestak::alter
