#pragma once
// The wiki decisions of one alteration run, from the wiki preflight to the
// "wiki" stage and the report.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/gh/client.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"
#include "internal/wiki/import.hpp"

namespace vestak::wiki {

inline constexpr std::string_view kWikiWorkflowPath = ".github/workflows/vestak-wiki.yml";
inline constexpr std::string_view kWikiMarker = "# Managed by Vestak: wiki";

/// The one skip row of the wiki: section "wiki", field "publishing",
/// "would skip" with the annotation.
struct SkipRow {
  std::string Annotation;
};

struct wikiRun {
  virtual ~wikiRun() = default;
  bool enabled = false;
  bool enabledViaAPI = false;
  /// The embedded wiki workflow (set only when enabled).
  std::optional<std::string> content;
  config::SwatchEntry entry;
  std::vector<SkipRow> skipped;
  std::string nextSteps;
  std::shared_ptr<wikiImportPlan> importPlan;

  bool didEnable() const { return enabledViaAPI; }
};

/// The run and, from the workflow checks on, an error beside it.
using WikiPreflight = Partial<std::shared_ptr<wikiRun>>;
/// A wiki that is not ready is the error in every mode, so that a preview
/// refuses as the apply would. With `verbose`, an unreadable wiki's
/// guidance ends with git's own cause.
WikiPreflight preflightWiki(const config::Config* cfg, const std::string& projectDir, stage::ApplyMode mode,
                            bool hasWikiDeclared, const stage::RepoTarget& target, bool verbose = false);

/// The trimmed commit of wiki/.vestak-wiki-base; empty when missing.
Result<std::string> readWikiBaseline(const platform::RootFS& root);

/// The plan of the wiki workflow: none, or its row.
Result<std::optional<stage::SwatchResult>> wikiWorkflow(const platform::RootFS& root, const wikiRun& run,
                                                        stage::ApplyMode mode);
/// Carries a workflow row out in apply modes.
Error applyWikiWorkflow(const platform::RootFS& root, const stage::SwatchResult& row, const std::string& content,
                        const files::parentObserver* observer);

/// The report of the run's import: one line per page item.
struct WikiReportItem {
  std::string Action;  ///< "import" or "replace with backup"
  std::string Path;
};
std::vector<WikiReportItem> wikiImportItems(const wikiRun& run, bool apply);
/// The recovery guidance text, or empty.
std::string wikiRecoveryGuidance(const wikiRun& run);

}  // namespace vestak::wiki
