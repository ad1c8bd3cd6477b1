#pragma once
// The Pages stages of a run: source preparation, the preflight against
// GitHub, the settings and workflow, and the starter or site files.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/alter/results.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// What the Pages source preparation leaves for the run; passed on only.
struct pagesPreparation {
  virtual ~pagesPreparation() = default;
};

/// What the Pages preflight leaves for later stages.
struct pagesRun {
  virtual ~pagesRun() = default;
  /// The skip rows of a refused read or a missing repository context.
  std::vector<RepoSettingResult> skipped;
  /// The repository's default branch as the preflight read it; absent
  /// when it read no repository facts.
  std::optional<std::string> repositoryDefaultBranch;
};

/// True when `pages.enabled` is present and true.
bool pagesEnabled(const config::Config* cfg);

/// None unless `pages.enabled` is true.
Result<std::shared_ptr<pagesPreparation>> preparePagesSource(const config::Config* cfg,
                                                             const std::string& projectDir, ApplyMode mode);

/// None without a preparation.
Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config* cfg, const std::string& projectDir,
                                                 ApplyMode mode, const pagesPreparation* preparation,
                                                 const RepoTarget& target);

/// The settings rows and the Pages workflow row of the stage "pages".
struct pagesProcessResult {
  std::vector<RepoSettingResult> settings;
  std::optional<SwatchResult> workflow;
  Error err;
};
pagesProcessResult processPagesWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                  ApplyMode mode, const pagesRun* run,
                                                  const files::parentObserver* observer, const RepoTarget& target);

/// The starter site or the marker regions of a static site.
RowsResult<SwatchResult> processPagesFiles(const config::Config* cfg, const std::string& projectDir, ApplyMode mode,
                                           const pagesPreparation* preparation);

}  // namespace vestak::alter
