/*
 * Renders the Go build workflow a second time once the default branch is known, and swaps the new
 * text into the swatch map. The branch comes from an earlier stage's answer or, failing that, from
 * one repository read. A refused read is no error and keeps the first rendering, while other
 * failures are returned.
 */
#include "internal/projecttree/go_builder.hpp"

#include <string>

#include "internal/gh/errors.hpp"
#include "internal/gh/pages.hpp"
#include "internal/goproject/render.hpp"

namespace vestak::projecttree {

Error resolveGoBuilder(goSwatchMap& swatches, const config::Config* cfg, const stage::DefaultBranchRead& known,
                       const stage::RepoTarget& target) {
  using Known = stage::DefaultBranchRead::Known;
  auto workflow = swatches.find(std::string(goproject::kBuildWorkflowPath));
  if (workflow == swatches.end() || !target.Found) return Error();

  std::string branch;
  // An earlier refusal is final: returning here avoids asking GitHub again.
  if (known.known == Known::Refused) return Error();
  if (known.known == Known::Answered) {
    branch = known.branch;
  } else {
    if (!target.Client) return Error::New("reading Go builder default branch: no GitHub client");
    gh::PagesRepositoryRead read = gh::ReadPagesRepository(*target.Client, target.Owner, target.Repo);
    bool refused = read.err.Is<gh::ErrInsufficientScope>() || read.err.Is<gh::ErrSetupSkipped>();
    if (read.err && !refused) return Error::Wrap("reading Go builder default branch: ", read.err);
    // A refusal without facts leaves the every-branch rendering in place.
    if (!read.value) return Error();
    branch = read.value->DefaultBranch;
  }
  if (branch.empty()) return Error::New("go builder repository response is missing default_branch");

  Result<std::string> bytes = goproject::Render(goproject::kBuildWorkflowPath, goRenderFacts(cfg, branch));
  if (!bytes.ok()) return Error::Wrap("rendering Go builder: ", bytes.error());
  // Assigned only after rendering succeeded, so an error leaves the previous text in the map.
  workflow->second = std::move(*bytes);
  return Error();
}

}  // namespace vestak::projecttree
