#pragma once
// The wiki stages of a run: readiness, the optional switch of the wiki,
// the import into `wiki/`, the workflow and starter pages, and reporting.

#include <memory>
#include <string>
#include <vector>

#include "internal/alter/results.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// What the wiki preflight leaves for later stages.
struct wikiRun {
  virtual ~wikiRun() = default;
  /// Next steps for the report (empty when none).
  std::string nextSteps;
  /// The preflight switched the repository's wiki on through the API.
  bool enabledViaAPI = false;

  bool didEnable() const { return enabledViaAPI; }
};

/// None unless `hasWikiDeclared` and `repository.has_wiki` is declared.
Result<std::shared_ptr<wikiRun>> preflightWiki(const config::Config* cfg, const std::string& projectDir,
                                               ApplyMode mode, bool hasWikiDeclared, const RepoTarget& target);

/// The settings and file rows of the stage "wiki"; nothing without a run.
struct wikiProcessResult {
  std::vector<RepoSettingResult> settings;
  std::vector<SwatchResult> files;
  Error err;
};
wikiProcessResult processWikiWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                ApplyMode mode, const wikiRun* run, const files::parentObserver* observer);

/// Adds the wiki's items, plain lines and guidance; nothing without a run.
void appendWikiImportReporting(ExecuteResult& result, const wikiRun* run, ApplyMode mode);

}  // namespace vestak::alter
