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

/// What the wiki preflight leaves for later stages.
using wikiRun = wiki::wikiRun;

/// The run (none unless `hasWikiDeclared` and `repository.has_wiki` is
/// declared) and the preflight's error; a run comes back beside an error
/// once the local checks passed, so that the report can show its import.
using wikiPreflightResult = wiki::WikiPreflight;
using wiki::preflightWiki;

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

}  // namespace vestak::alter
