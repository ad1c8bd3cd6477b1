#pragma once
// The wiki stages of a run: readiness, the optional switch of the wiki,
// the import into `wiki/`, the workflow and starter pages, and reporting.
// The work is the wiki package's; these calls hand it the run's values.

#include <memory>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"
#include "internal/stage/run_report.hpp"
#include "internal/wiki/run.hpp"

namespace vestak::alter {

/// The settings and file rows of the stage "wiki"; nothing without a run.
struct [[nodiscard]] wikiProcessResult {
  std::vector<stage::RepoSettingResult> settings;
  std::vector<stage::SwatchResult> files;
  Error err;
};
wikiProcessResult processWikiWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                stage::ApplyMode mode, const wiki::wikiRun* run,
                                                const files::parentObserver* observer);

/// Adds the wiki's items, plain lines and guidance; nothing without a run.
void appendWikiImportReporting(stage::ExecuteResult& result, const wiki::wikiRun* run, stage::ApplyMode mode);

}  // namespace vestak::alter
