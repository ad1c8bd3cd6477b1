/*
 * Produces the wiki's rows for a run and adds the wiki's part to the report. The stage plans the
 * workflow, handles the starter pages and writes the workflow last, so a failed plan stops it
 * before a page is created. Preview and apply take the same path; the mode decides whether files
 * are written. The reporting functions add to a result that already exists and recount its summary
 * at the end.
 */
#include "internal/wiki/wiki_stage.hpp"

#include "internal/stage/swatch_file.hpp"
#include "internal/swatch/registry.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::wiki {

namespace {

// Whether the run's import puts a file at `path`.
bool importInstalls(const wikiRun* run, const std::string& path) {
  if (!run->importPlan) return false;
  for (const auto& f : run->importPlan->Files) {
    if (f.Path == path && f.After.Exists) return true;
  }
  return false;
}

}  // namespace

wikiProcessResult processWikiWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                stage::ApplyMode mode, const wikiRun* run,
                                                const files::parentObserver* observer) {
  wikiProcessResult out;
  // Without a run or a configuration there is nothing to do, and the empty result carries no
  // error.
  if (!run || !cfg) return out;
  // A skipped run yields only its notes, one row each, and returns before the project directory is
  // opened.
  if (!run->skipped.empty()) {
    for (const auto& s : run->skipped) {
      stage::RepoSettingResult row;
      row.Section = "wiki";
      row.Field = "publishing";
      row.Category = stage::RepoSettingCategory::WouldSkip;
      row.Annotation = s.Annotation;
      out.settings.push_back(std::move(row));
    }
    return out;
  }
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    out.err = root.error();
    return out;
  }
  if (run->enabled) {
    // The assignment is intended: it stores the error in the result and tests it in one step.
    if ((out.err = checkWikiSource(*root))) return out;
  }
  // Planned even when the wiki is not enabled, since a workflow row can still call for action
  // then. Its row is used only at the end.
  auto workflow = wikiWorkflow(*root, *run, mode);
  if (!workflow.ok()) {
    out.err = workflow.error();
    return out;
  }
  if (run->enabled) {
    // Starter pages are created once and never rewritten, even by a recut.
    for (const auto& entry : cfg->Swatches) {
      if (entry.Path != "wiki/Home.md" && entry.Path != "wiki/_Sidebar.md" && entry.Path != "wiki/_Footer.md") continue;
      auto content = swatch::Content(entry.Path);
      if (!content.ok()) {
        out.err = content.error();
        return out;
      }
      // Mode Never gives a skipped row without looking at the disk. The explicit Result wrapper
      // gives both arms of the conditional the same type.
      auto row = entry.mode() == swatch::AlterationMode::Never
                     ? Result<stage::SwatchResult>(stage::SwatchResult{entry.Path, stage::SwatchCategory::Skipped,
                                                                       stage::NamedReason::ModeNever})
                     : stage::processFirstFitSwatch(*root, entry.Path, *content, stage::ShouldWrite(mode));
      if (!row.ok()) {
        // Rows gathered before a failure stay in the result next to the error, so the caller can
        // still see the pages already handled.
        out.err = row.error();
        return out;
      }
      // A preview runs before the import it plans: a page the import brings
      // will exist when alter reaches this stage, and stay as imported.
      if (!stage::ShouldWrite(mode) && row->Category == stage::SwatchCategory::WouldCopy &&
          importInstalls(run, entry.Path)) {
        row->Category = stage::SwatchCategory::Skipped;
        row->Reason = stage::NamedReason::FirstFitExists;
      }
      out.files.push_back(*row);
    }
  }
  if (*workflow) {
    const stage::SwatchResult& row = **workflow;
    if (stage::ShouldWrite(mode)) {
      // The row is added only after the write succeeds, so a failed workflow shows up as an error
      // and not as a finished file.
      if ((out.err = applyWikiWorkflow(*root, row, run->content.value_or(""), observer))) return out;
    }
    out.files.push_back(row);
  }
  return out;
}

void appendWikiImportReporting(stage::ExecuteResult& result, const wikiRun* run, stage::ApplyMode mode) {
  if (!run) return;
  output::Document& doc = result.Report;
  // Not tied to the mode: once the run has switched the wiki on, that is reported as applied.
  if (run->didEnable()) {
    output::Item item;
    item.Domain = "Repository";
    item.Action = "set";
    item.Name = "has wiki";
    item.After = "true";
    item.Provenance = "repository.has_wiki";
    item.Outcome = output::Outcome::Applied;
    doc.Items.push_back(std::move(item));
    result.PlainText += "set: repository.has_wiki = true\n";
  }
  bool apply = stage::ShouldWrite(mode);
  // The `apply` flag changes which pages come back: a preview gets the planned changes, a real run
  // those already installed.
  for (const auto& page : wikiImportItems(*run, apply)) {
    output::Item item;
    item.Domain = "Wiki";
    item.Action = page.Action;
    item.Name = page.Path;
    item.Provenance = page.Path;
    item.Outcome = apply ? output::Outcome::Applied : output::Outcome::Alteration;
    doc.Items.push_back(std::move(item));
    // The plain text escapes control characters in the path, while the item keeps the raw path.
    // "would " appears only here; the item expresses the same through its outcome.
    result.PlainText +=
        std::string(apply ? "" : "would ") + page.Action + ": " + termtext::EscapeControlText(page.Path) + "\n";
  }
  stage::appendGuidance(result, wikiRecoveryGuidance(*run), output::GuidanceKind::Step);
  // Counted over the whole document, including items from before this call, so it must follow the
  // last item added.
  doc.Summary = output::Count(doc.Items);
}

void appendWikiReporting(stage::ExecuteResult& result, const wikiRun* run, stage::ApplyMode mode, bool ready) {
  // Only the next steps depend on `ready`. Items and recovery guidance follow either way, since a
  // run that stopped early is when they are needed.
  if (run && ready) stage::appendGuidance(result, run->nextSteps, output::GuidanceKind::Step);
  appendWikiImportReporting(result, run, mode);
}

}  // namespace vestak::wiki
