/*
 * Gives a run no wiki work: the preflight returns a null run without an error, processing returns
 * an empty result, and reporting leaves the caller's result as it was. The arguments are all
 * ignored, so neither the configuration nor the mode changes these answers.
 */
#include "internal/alter/wiki_stage.hpp"

namespace vestak::alter {

Result<std::shared_ptr<wikiRun>> preflightWiki(const config::Config* cfg, const std::string& projectDir,
                                               ApplyMode mode, bool hasWikiDeclared, const RepoTarget& target) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  (void)hasWikiDeclared;
  (void)target;
  return std::shared_ptr<wikiRun>();
}

wikiProcessResult processWikiWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                ApplyMode mode, const wikiRun* run, const files::parentObserver* observer) {
  (void)cfg;
  (void)projectDir;
  (void)mode;
  (void)run;
  (void)observer;
  return {};
}

void appendWikiImportReporting(ExecuteResult& result, const wikiRun* run, ApplyMode mode) {
  (void)result;
  (void)run;
  (void)mode;
}

}  // namespace vestak::alter
