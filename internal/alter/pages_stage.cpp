#include "internal/alter/pages_stage.hpp"

#include "internal/pages/pages_files.hpp"
#include "internal/pages/pages_prepare.hpp"

namespace vestak::alter {

Result<std::shared_ptr<pagesPreparation>> preparePagesSource(const config::Config* cfg, const std::string& projectDir,
                                                             ApplyMode mode) {
  if (!cfg) return std::shared_ptr<pagesPreparation>();
  return pages::preparePagesSource(*cfg, projectDir, mode);
}

Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config* cfg, const std::string& projectDir,
                                                 ApplyMode mode, const std::shared_ptr<pagesPreparation>& preparation,
                                                 const RepoTarget& target) {
  if (!cfg) return std::shared_ptr<pagesRun>();
  return pages::preflightPages(*cfg, projectDir, mode, preparation, target);
}

pagesProcessResult processPagesWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                  ApplyMode mode, pagesRun* run, const files::parentObserver* observer,
                                                  const RepoTarget& target) {
  if (!cfg || !run) return pagesProcessResult();
  return pages::processPagesWithParentObserver(*cfg, projectDir, mode, run, observer, target);
}

RowsResult<SwatchResult> processPagesFiles(const config::Config* cfg, const std::string& projectDir, ApplyMode mode,
                                           const pagesPreparation* preparation) {
  if (!cfg) return RowsResult<SwatchResult>();
  return pages::processPagesFiles(*cfg, projectDir, mode, preparation);
}

}  // namespace vestak::alter
