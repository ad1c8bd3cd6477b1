#include "internal/alter/pages_stage.hpp"

namespace vestak::alter {

bool pagesEnabled(const config::Config* cfg) { return config::PagesEnabled(cfg); }

Result<std::shared_ptr<pagesPreparation>> preparePagesSource(const config::Config* cfg,
                                                             const std::string& projectDir, ApplyMode mode) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  return std::shared_ptr<pagesPreparation>();
}

Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config* cfg, const std::string& projectDir,
                                                 ApplyMode mode, const pagesPreparation* preparation,
                                                 const RepoTarget& target) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  (void)preparation;
  (void)target;
  return std::shared_ptr<pagesRun>();
}

pagesProcessResult processPagesWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                  ApplyMode mode, const pagesRun* run,
                                                  const files::parentObserver* observer, const RepoTarget& target) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  (void)run;
  (void)observer;
  (void)target;
  return {};
}

RowsResult<SwatchResult> processPagesFiles(const config::Config* cfg, const std::string& projectDir, ApplyMode mode,
                                           const pagesPreparation* preparation) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  (void)preparation;
  return {};
}

}  // namespace vestak::alter
