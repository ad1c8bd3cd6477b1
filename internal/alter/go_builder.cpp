/*
 * Swaps the build workflow's map entry for a rendering that knows the repository's default branch.
 * The branch comes from the Pages run when one is passed, otherwise from a GitHub read through the
 * target's client. The map is written last, so an error or an early return leaves the entry as it
 * was.
 */
#include "internal/alter/go_builder.hpp"

#include <optional>
#include <string>

#include "internal/gh/errors.hpp"
#include "internal/gh/pages.hpp"
#include "internal/goproject/render.hpp"

namespace vestak::alter {

Error resolveGoBuilder(projecttree::goSwatchMap& swatches, const config::Config* cfg, const pages::pagesRun* pages,
                       const stage::RepoTarget& target) {
  auto workflow = swatches.find(std::string(goproject::kBuildWorkflowPath));
  if (workflow == swatches.end() || !target.Found) return Error();

  std::optional<std::string> branch;
  if (pages) {
    // A run with skips and no branch leaves the entry alone and succeeds; with neither a branch
    // nor skips it falls through to the missing default_branch error below.
    if (!pages->repositoryDefaultBranch && !pages->skipped.empty()) return Error();
    branch = pages->repositoryDefaultBranch;
  } else {
    if (!target.Client) return Error::New("reading Go builder default branch: no GitHub client");
    gh::PagesRepositoryRead read = gh::ReadPagesRepository(*target.Client, target.Owner, target.Repo);
    bool refused = read.err.Is<gh::ErrInsufficientScope>() || read.err.Is<gh::ErrSetupSkipped>();
    if (read.err && !refused) return Error::Wrap("reading Go builder default branch: ", read.err);
    // A refusal without facts leaves the every-branch rendering in place.
    if (!read.value) return Error();
    branch = read.value->DefaultBranch;
  }
  if (!branch || branch->empty()) return Error::New("go builder repository response is missing default_branch");

  Result<std::string> bytes =
      goproject::Render(goproject::kBuildWorkflowPath, projecttree::goRenderFacts(cfg, *branch));
  if (!bytes.ok()) return Error::Wrap("rendering Go builder: ", bytes.error());
  workflow->second = std::move(*bytes);
  return Error();
}

}  // namespace vestak::alter
