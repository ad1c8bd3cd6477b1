/*
 * Renders the Pages workflow and has stage::PlanOwnedFile compare it with the file in the project.
 * Rendering comes first because the request carries the text, so a refused branch ends the plan
 * before the directory is opened.
 */
#include "internal/pages/pages_workflow_plan.hpp"

#include "internal/stage/owned_file.hpp"
#include "internal/swatch/pages_workflow.hpp"

namespace vestak::pages {

Error preparePagesWorkflow(pagesPreparation* prep, const std::string& projectDir, stage::ApplyMode mode,
                           const std::string& defaultBranch) {
  if (!prep) return Error();
  // Must come before rendering, which puts the branch into the workflow.
  if (prep->Branch.empty()) prep->Branch = defaultBranch;
  Result<std::string> content = swatch::PagesContent(prep->Generator, prep->Path, prep->Branch);
  if (!content.ok()) return content.error();
  prep->Content = *content;

  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening pages project: ", root.error());
  const std::string path(kPagesWorkflowPath);
  // This row stands when the planner returns none of its own. It is also left in place when the
  // planner fails, so callers must check the error first.
  prep->Result = stage::SwatchResult{path, stage::SwatchCategory::WouldCopy, {}};
  stage::OwnedFileRequest request;
  request.Path = path;
  request.Name = "pages workflow";
  request.Marker = std::string(kPagesWorkflowMarker);
  request.Alteration = prep->Entry.Alteration;
  request.Mode = mode;
  request.Content = prep->Content;
  request.Compatibility = "the requested generator, path or branch";
  request.ReadLimit = kPagesInputLimit;
  Result<std::optional<stage::SwatchResult>> row = stage::PlanOwnedFile(*root, request);
  if (!row.ok()) return row.error();
  if (*row) prep->Result = **row;
  return Error();
}

}  // namespace vestak::pages
