/*
 * Renders the social workflow from its template, plans what should happen to the file in the
 * project, and carries that plan out. Rendering validates the config, checks the two values, then
 * fills the placeholders. Planning renders only when the feature is enabled and leaves the choice
 * of row to stage::PlanOwnedFile, which goes by the ownership marker. Applying plans afresh and
 * acts on the category of the new row. Nothing is kept between calls, so each one works from the
 * config and the directory it is given.
 */
#include "internal/social/assets_workflow.hpp"

#include "internal/config/validate_social.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/stage/owned_file.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::social {

using platform::Quote;

namespace {

// Both values land inside single quotes in the template, so a quote or line break would end the
// string early, and "${{" would open a workflow expression. The explicit length 4 keeps the NUL in
// the search set; without it the view would stop before that character.
bool unsafeValue(std::string_view v) {
  return v.find_first_of(std::string_view("'\r\n\0", 4)) != std::string_view::npos || v.find("${{") != std::string_view::npos;
}

void replaceOnce(std::string& s, std::string_view from, std::string_view to) {
  size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

}  // namespace

Result<std::string> renderSocialWorkflow(const config::Config& cfg) {
  if (Error err = config::ValidateSocial(cfg)) return Error::Wrap("validating social workflow: ", err);
  std::string schedule = config::EffectiveSocialLiveSchedule(&cfg);
  std::string branch = config::EffectiveSocialLiveBranch(&cfg);
  if (unsafeValue(schedule)) return Error::New("unsafe social workflow schedule " + Quote(schedule));
  if (unsafeValue(branch)) return Error::New("unsafe social workflow branch " + Quote(branch));
  auto tmpl = swatch::Content("social/vestak-social.yml");
  if (!tmpl.ok()) return Error::Wrap("reading social workflow template: ", tmpl.error());
  std::string out = *tmpl;
  // The marker is checked before and after filling in. A file written without it would not be
  // recognised as owned by the next plan, which could then neither update nor remove it.
  if (!stage::HasOwnershipMarker(out, kSocialMarker)) {
    return Error::New("social workflow template lacks " + Quote(kSocialMarker));
  }
  // Exactly one is required because replaceOnce changes just the first match; a second placeholder
  // would stay in the written workflow as literal text.
  if (platform::CountOf(out, "{{SCHEDULE}}") != 1) return Error::New("social workflow template must contain one {{SCHEDULE}} placeholder");
  if (platform::CountOf(out, "{{BRANCH}}") != 1) return Error::New("social workflow template must contain one {{BRANCH}} placeholder");
  replaceOnce(out, "{{SCHEDULE}}", schedule);
  replaceOnce(out, "{{BRANCH}}", branch);
  if (!stage::HasOwnershipMarker(out, kSocialMarker)) {
    return Error::New("rendered social workflow lacks " + Quote(kSocialMarker));
  }
  return out;
}

Result<std::optional<SocialWorkflowPlan>> planSocialWorkflow(const config::Config& cfg, const std::string& projectDir) {
  // An undeclared section gives no plan at all. That differs from a plan whose Result is empty,
  // which means there is nothing to do, such as a disabled workflow with no file present.
  if (!config::SocialDeclared(&cfg)) return std::optional<SocialWorkflowPlan>();
  SocialWorkflowPlan plan;
  plan.Enabled = config::SocialEnabled(&cfg);
  // A disabled workflow is not rendered, so a bad schedule or template cannot block its removal.
  if (plan.Enabled) {
    auto content = renderSocialWorkflow(cfg);
    if (!content.ok()) return content.error();
    plan.Content = std::move(*content);
  }
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening social project: ", root.error());
  stage::OwnedFileRequest request;
  request.Path = std::string(kSocialWorkflowPath);
  request.Name = "social workflow";
  request.Marker = std::string(kSocialMarker);
  request.Enabled = plan.Enabled;
  if (plan.Enabled) request.Content = plan.Content;
  request.UnownedReason = "not managed by Vestak, remove manually to disable social workflow";
  auto row = stage::PlanOwnedFile(*root, request);
  if (!row.ok()) return row.error();
  plan.Result = std::move(*row);
  return std::optional<SocialWorkflowPlan>(std::move(plan));
}

Result<std::optional<stage::SwatchResult>> applySocialWorkflow(const config::Config& cfg, const std::string& projectDir,
                                                               const files::parentObserver* observer) {
  // The plan is made again here, so the row and the content match the directory as it is now and
  // not as it was at an earlier preview.
  auto plan = planSocialWorkflow(cfg, projectDir);
  if (!plan.ok()) return plan.error();
  if (!*plan || !(*plan)->Result) return std::optional<stage::SwatchResult>();
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening social project: ", root.error());
  // This refers into plan, which must outlive it; the return at the end copies the row.
  const stage::SwatchResult& row = *(*plan)->Result;
  if (row.Category == stage::SwatchCategory::WouldRemove) {
    if (Error err = files::deleteFile(*root, row.Path)) return Error::Wrap("removing social workflow: ", err);
  } else if (row.Category == stage::SwatchCategory::WouldCopy ||
             row.Category == stage::SwatchCategory::WouldOverwrite) {
    if (Error err = files::writeFileWithParentObserver(*root, row.Path, (*plan)->Content, observer)) return err;
  } else if (Error err = files::removeLeftoversBeside(*root, row.Path)) {
    // A run killed right after linking the workflow into place left its temporary.
    return err;
  }
  return std::optional<stage::SwatchResult>(row);
}

socialWorkflowResult processSocialWorkflow(const config::Config& cfg, const std::string& projectDir,
                                           stage::ApplyMode mode, const SocialWorkflowPlan& planned,
                                           const files::parentObserver* observer) {
  socialWorkflowResult out;
  // Only a preview uses the row planned earlier; a writing run ignores it and reports what
  // applySocialWorkflow found.
  if (!stage::ShouldWrite(mode)) {
    out.value = planned.Result;
    return out;
  }
  auto row = applySocialWorkflow(cfg, projectDir, observer);
  if (!row.ok()) {
    out.err = row.error();
    return out;
  }
  out.value = *row;
  return out;
}

}  // namespace vestak::social
