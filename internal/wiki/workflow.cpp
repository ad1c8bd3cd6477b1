// The managed wiki workflow: its plan by ownership and alteration mode, and
// its write or removal; and the report lines of an import.
#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/quote.hpp"
#include "internal/stage/owned_file.hpp"
#include "internal/wiki/run.hpp"

namespace vestak::wiki {

using platform::Quote;

// Only plans: it turns the run into one request and leaves the decision to stage::PlanOwnedFile.
// An entry whose alteration mode cannot be read fails here, before any plan is made.
Result<std::optional<stage::SwatchResult>> wikiWorkflow(const platform::RootFS& root, const wikiRun& run,
                                                        stage::ApplyMode mode) {
  stage::OwnedFileRequest request;
  request.Path = std::string(kWikiWorkflowPath);
  request.Name = "wiki workflow";
  request.Marker = std::string(kWikiMarker);
  request.Enabled = run.enabled;
  Result<swatch::AlterationMode> alteration = config::SwatchMode(run.entry);
  if (!alteration.ok()) return alteration.error();
  request.Alteration = *alteration;
  request.Mode = mode;
  request.Content = run.content;
  request.Compatibility = "the default branch";
  request.ModeWhenUndecodable = true;
  request.UnownedReason = "not managed by Vestak, remove manually to stop publishing";
  return stage::PlanOwnedFile(root, request);
}

// Acts on the row's category alone and plans nothing again. A category other than removal, copy or
// overwrite leaves the workflow itself alone and goes straight to the sweep at the end.
Error applyWikiWorkflow(const platform::RootFS& root, const stage::SwatchResult& row, const std::string& content,
                        const files::parentObserver* observer) {
  if (row.Category == stage::SwatchCategory::WouldRemove) {
    if (Error err = files::deleteFile(root, row.Path)) return Error::Wrap("removing wiki workflow: ", err);
  } else if (row.Category == stage::SwatchCategory::WouldCopy ||
             row.Category == stage::SwatchCategory::WouldOverwrite) {
    // Returns at once, so the sweep below runs after a removal or for a row that writes nothing,
    // not after a write.
    return files::writeFileWithParentObserver(root, row.Path, content, observer);
  }
  // A run killed right after linking the workflow into place left its temporary.
  return files::removeLeftoversBeside(root, row.Path);
}

std::vector<WikiReportItem> wikiImportItems(const wikiRun& run, bool apply) {
  std::vector<WikiReportItem> out;
  if (!run.importPlan) return out;
  for (const auto& f : run.importPlan->Files) {
    if (sameWikiFileState(f.Before, f.After)) continue;
    // A preview lists every changed file, an applied import only those marked installed: with
    // three changed files and two installed, the preview gives three items and the later report
    // two.
    if (apply && !f.Installed) continue;
    out.push_back({f.Before.Exists ? "replace with backup" : "import", f.Path});
  }
  return out;
}

// Empty until the plan has a location, since there is nothing to point at before that; then
// Complete picks between the closing note and the advice to resume.
std::string wikiRecoveryGuidance(const wikiRun& run) {
  if (!run.importPlan || run.importPlan->location.empty()) return "";
  if (run.importPlan->Complete) return "Wiki adoption completed. Backups remain at " + Quote(run.importPlan->location) + ".\n";
  return "Wiki recovery state and backups: " + Quote(run.importPlan->location) +
         ". Keep these files. Run vestak alter to resume the pinned import.\n";
}

}  // namespace vestak::wiki
