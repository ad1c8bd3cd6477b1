#pragma once
// The Pages preflight and the Pages stage. The preflight completes the
// run's Pages plan with the repository, reads the live site, environment
// and Actions policy and plans the workflow before anything is written;
// the stage compares and applies them, writes the managed workflow, gives
// guidance while GitHub verifies a domain or issues a certificate, and
// moves the homepage to the site. Refusals a token or repository can
// legitimately cause become "would skip" rows; everything else stops the
// run.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/gh/pages.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// What the preflight found, kept for the rest of the run.
struct pagesRun {
  /// The run's Pages plan (shared, not copied).
  std::shared_ptr<pagesPreparation> prepared;
  /// The live repository facts; kept even beside a refusal.
  std::optional<gh::PagesRepositoryState> repository;
  /// The live site, replaced by what the apply call returns.
  gh::PagesState site;
  /// The live "github-pages" environment.
  gh::PagesEnvironmentState environment;
  /// The skip rows of a refused preflight or stage: not empty means Pages
  /// is skipped for this run.
  std::vector<stage::RepoSettingResult> skipped;
  /// The repository's default branch as the preflight read it; absent
  /// when it read no repository facts.
  std::optional<std::string> repositoryDefaultBranch;
};

/// The skip row of a run without a repository context.
stage::RepoSettingResult pagesNoRepositoryResult();

/// What the preflight `run` (absent: none ran) learnt of the repository's
/// default branch, for the stages that follow.
stage::DefaultBranchRead pagesDefaultBranch(const pagesRun* run);

/// None without a preparation. Without a repository context, or when the
/// token or repository refuses, the run holds the one skip row.
Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config& cfg, const std::string& projectDir,
                                                 stage::ApplyMode mode,
                                                 const std::shared_ptr<pagesPreparation>& preparation,
                                                 const stage::RepoTarget& target);

/// What the stage "pages" returns.
struct [[nodiscard]] pagesProcessResult {
  std::vector<stage::RepoSettingResult> settings;
  std::optional<stage::SwatchResult> workflow;
  Error err;
};

/// The stage "pages". `run` may be absent; a refusal met here is added
/// to its skip rows.
pagesProcessResult processPagesWithParentObserver(const config::Config& cfg, const std::string& projectDir,
                                                  stage::ApplyMode mode, pagesRun* run,
                                                  const files::parentObserver* observer,
                                                  const stage::RepoTarget& target);

/// One skip row and no error for a scope refusal, a skipped setup or
/// pending Pages work; otherwise no row and the error itself.
using pagesErrorRows = stage::RowsResult<stage::RepoSettingResult>;
pagesErrorRows pagesErrorResults(const Error& err);

/// The settings rows of a complete run: environment, branch, build type,
/// custom domain (when declared) and HTTPS.
std::vector<stage::RepoSettingResult> comparePages(const config::Config& cfg, const pagesRun& run);

/// The rows as reported after an apply: "no change" rows and confirmed
/// ones stay; the others become "no change" after a success and are
/// dropped after a failure.
std::vector<stage::RepoSettingResult> confirmedPagesResults(const std::vector<stage::RepoSettingResult>& rows,
                                                            const std::vector<gh::Operation>& applied, bool succeeded);

/// Writes the guidance line for pending Pages work to the target's writer.
void pagesPendingGuidance(const config::Config& cfg, const gh::PagesState& site, const gh::ErrPagesPending& pending,
                          const stage::RepoTarget& target);

}  // namespace vestak::pages
