#pragma once
// The stage "wiki" of a run: the workflow, the starter pages and the
// skip rows; and what the wiki adds to the report (the switch of the wiki,
// the imported pages, the recovery steps).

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

namespace vestak::wiki {

/// The settings and file rows of the stage "wiki"; nothing without a run.
struct [[nodiscard]] wikiProcessResult {
  std::vector<stage::RepoSettingResult> settings;
  std::vector<stage::SwatchResult> files;
  Error err;
};
wikiProcessResult processWikiWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                stage::ApplyMode mode, const wikiRun* run,
                                                const files::parentObserver* observer);

/// Adds the wiki's items, plain lines and guidance; nothing without a run.
void appendWikiImportReporting(stage::ExecuteResult& result, const wikiRun* run, stage::ApplyMode mode);

/// Everything the wiki adds to a built report: the next steps of a
/// preflight that finished (`ready`), then appendWikiImportReporting.
void appendWikiReporting(stage::ExecuteResult& result, const wikiRun* run, stage::ApplyMode mode, bool ready);

}  // namespace vestak::wiki
