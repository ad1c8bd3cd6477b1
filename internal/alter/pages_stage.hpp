#pragma once
// The Pages stages of a run: source preparation, the preflight against
// GitHub, the settings and workflow, and the starter or site files. Each
// calls into the Pages package, whose rows are the run's rows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/pages/pages_preflight.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::alter {

/// The Pages plan of a run, made before any network call.
using pagesPreparation = pages::pagesPreparation;
/// What the Pages preflight leaves for later stages; a non-empty
/// `skipped` means Pages is skipped for this run.
using pagesRun = pages::pagesRun;

/// None unless `pages.enabled` is true.
Result<std::shared_ptr<pagesPreparation>> preparePagesSource(const config::Config* cfg, const std::string& projectDir,
                                                             stage::ApplyMode mode);

/// None without a preparation.
Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config* cfg, const std::string& projectDir,
                                                 stage::ApplyMode mode,
                                                 const std::shared_ptr<pagesPreparation>& preparation,
                                                 const stage::RepoTarget& target);

/// The settings rows and the Pages workflow row of the stage "pages".
using pagesProcessResult = pages::pagesProcessResult;
/// A refusal met here is added to the run's skip rows, so that the Pages
/// files stage does not run.
pagesProcessResult processPagesWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                  stage::ApplyMode mode, pagesRun* run,
                                                  const files::parentObserver* observer,
                                                  const stage::RepoTarget& target);

/// The starter site or the marker regions of a static site.
stage::RowsResult<stage::SwatchResult> processPagesFiles(const config::Config* cfg, const std::string& projectDir,
                                                         stage::ApplyMode mode, const pagesPreparation* preparation);

}  // namespace vestak::alter
