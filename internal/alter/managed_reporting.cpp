/*
 * Turns the managed package's additions into lines of plain text and report entries: warnings
 * first, then guidance steps, then adoption notes. Guidance and notes are matched against the
 * report by exact text, so repeating a call adds neither twice, while warnings are appended each
 * time.
 */
#include "internal/alter/managed_reporting.hpp"

#include <algorithm>

#include "internal/managed/reporting.hpp"

namespace vestak::alter {

namespace {

// Compares without the newline that callers add for stage::appendGuidance, because the report
// keeps the text without it.
bool hasGuidance(const stage::ExecuteResult& result, const std::string& text) {
  return std::any_of(result.Report.Guidance.begin(), result.Report.Guidance.end(),
                     [&](const output::Guidance& g) { return g.Text == text; });
}

}  // namespace

void appendManagedReporting(stage::ExecuteResult& result, const config::Config* cfg,
                            const std::vector<stage::SwatchResult>& rows, const std::string& projectRoot) {
  std::vector<managed::managedResult> managedRows;
  for (const stage::SwatchResult& r : rows) managedRows.push_back({r.Path, r.Category, r.Reason});
  managed::managedReportAdditions add = managed::managedReporting(cfg, managedRows, projectRoot, result.Report);
  for (const std::string& warning : add.warnings) appendManagedNotice(result, warning);
  appendManagedGuidance(result, add.guidance);
  for (const std::string& note : add.notes) {
    if (!hasGuidance(result, note)) stage::appendGuidance(result, note + "\n", output::GuidanceKind::Adoption);
  }
}

void appendManagedNotice(stage::ExecuteResult& result, const std::string& message) {
  result.PlainText += "warning: " + message + "\n";
  result.Report.Notices.push_back(output::Notice{"warning", message});
}

void appendManagedGuidance(stage::ExecuteResult& result, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    // The report is searched again for each text, so a duplicate within the same list is caught as
    // well.
    if (text.empty() || hasGuidance(result, text)) continue;
    stage::appendGuidance(result, text + "\n", output::GuidanceKind::Step);
  }
}

}  // namespace vestak::alter
