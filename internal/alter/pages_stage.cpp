/*
 * Adapts the Pages functions, which take a config by reference, to callers that may hold none. A
 * missing config gives an empty success instead of a call. The preparation made first is handed to
 * the preflight and to the file stage, and the run made by the preflight goes to the processing
 * step.
 */
#include "internal/alter/pages_stage.hpp"

#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_prepare.hpp"

namespace vestak::alter {

Result<std::shared_ptr<pagesPreparation>> preparePagesSource(const config::Config* cfg, const std::string& projectDir,
                                                             stage::ApplyMode mode) {
  // Success with a null pointer, so a caller has to test the pointer as well as the result.
  if (!cfg) return std::shared_ptr<pagesPreparation>();
  return pages::preparePagesSource(*cfg, projectDir, mode);
}

Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config* cfg, const std::string& projectDir,
                                                 stage::ApplyMode mode,
                                                 const std::shared_ptr<pagesPreparation>& preparation,
                                                 const stage::RepoTarget& target) {
  if (!cfg) return std::shared_ptr<pagesRun>();
  // The preparation is forwarded as it is, even when null.
  return pages::preflightPages(*cfg, projectDir, mode, preparation, target);
}

pagesProcessResult processPagesWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                  stage::ApplyMode mode, pagesRun* run,
                                                  const files::parentObserver* observer,
                                                  const stage::RepoTarget& target) {
  // A null run, as the preflight returns without a config, ends here too.
  if (!cfg || !run) return pagesProcessResult();
  return pages::processPagesWithParentObserver(*cfg, projectDir, mode, run, observer, target);
}

stage::RowsResult<stage::SwatchResult> processPagesFiles(const config::Config* cfg, const std::string& projectDir,
                                                         stage::ApplyMode mode, const pagesPreparation* preparation) {
  if (!cfg) return stage::RowsResult<stage::SwatchResult>();
  return pages::processPagesFiles(*cfg, projectDir, mode, preparation);
}

}  // namespace vestak::alter
