// The managed wiki workflow: its plan by ownership and alteration mode, and
// its write or removal; and the report lines of an import.
#include <map>

#include "internal/platform/quote.hpp"
#include "internal/wiki/run.hpp"
#include "internal/wiki/social_workflow.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::wiki {

using platform::Quote;

namespace {

std::string scalarKey(const yaml::Node& n) {
  const yaml::Node& r = n.Resolved();
  std::string tag = r.Tag(), text = r.Text();
  if (tag == "!!bool" || tag == "!!null") {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tag == "!!null") text = "";
  }
  return tag + ":" + text;
}

bool sameNode(const yaml::Node& x, const yaml::Node& y) {
  const yaml::Node& a = x.Resolved();
  const yaml::Node& b = y.Resolved();
  if (a.Kind() != b.Kind()) return false;
  if (a.IsScalar()) return scalarKey(a) == scalarKey(b);
  const auto& ca = a.Children();
  const auto& cb = b.Children();
  if (ca.size() != cb.size()) return false;
  if (a.IsSequence()) {
    for (size_t i = 0; i < ca.size(); i++) {
      if (!sameNode(*ca[i], *cb[i])) return false;
    }
    return true;
  }
  std::map<std::string, const yaml::Node*> mb;
  for (size_t i = 0; i + 1 < cb.size(); i += 2) mb[scalarKey(*cb[i])] = cb[i + 1];
  for (size_t i = 0; i + 1 < ca.size(); i += 2) {
    auto it = mb.find(scalarKey(*ca[i]));
    if (it == mb.end() || !sameNode(*ca[i + 1], *it->second)) return false;
  }
  return true;
}

}  // namespace

bool equivalentYAML(std::string_view a, std::string_view b) {
  auto da = yaml::Parse(a);
  auto db = yaml::Parse(b);
  return da.ok() && db.ok() && sameNode(da->Root(), db->Root());
}

Result<std::optional<stage::SwatchResult>> wikiWorkflow(const platform::RootFS& root, const wikiRun& run,
                                                        stage::ApplyMode mode) {
  using Row = std::optional<stage::SwatchResult>;
  const std::string path(kWikiWorkflowPath);
  if (Error err = files::checkParents(root, path, "wiki workflow parent")) return err;
  stage::SwatchResult row{path, "would copy", ""};
  auto info = root.Lstat(path);
  if (!info.ok()) {
    if (!platform::IsNotExist(info.error())) return info.error();
    if (!run.enabled) return Row();
    if (run.entry.Alteration == "never") return Error::New("wiki workflow is missing with alteration mode never");
    return Row(row);
  }
  if (!info->IsRegular()) return Error::New("wiki workflow must be a regular file, not a directory or symlink");
  auto text = root.ReadFileLimited(path, 16 << 20);
  if (!text.ok()) return text.error();
  if (!ownedBy(*text, kWikiMarker)) {
    if (run.enabled) return Error::New("wiki workflow ownership conflict: " + path + " lacks " + Quote(kWikiMarker));
    return Row(stage::SwatchResult{path, "skipped", "not managed by Vestak, remove manually to stop publishing"});
  }
  if (!run.enabled) return Row(stage::SwatchResult{path, "would remove", ""});
  if (!run.content) return Row(row);
  const std::string& alteration = run.entry.Alteration;
  if (alteration == "never" || (alteration == "first-fit" && mode != stage::ApplyMode::ModeRecut)) {
    if (!equivalentYAML(*text, *run.content)) {
      return Error::New("wiki workflow is incompatible with the default branch under mode " + alteration);
    }
    return Row(stage::SwatchResult{path, "skipped", alteration == "never" ? "mode never" : "first-fit, exists"});
  }
  return Row(stage::SwatchResult{
      path, files::contentHash(*text) == files::contentHash(*run.content) ? "no change" : "would overwrite", ""});
}

Error applyWikiWorkflow(const platform::RootFS& root, const stage::SwatchResult& row, const std::string& content,
                        const files::parentObserver* observer) {
  if (row.Category == "would remove") {
    if (Error err = root.RemoveFile(row.Path)) return Error::Wrap("removing wiki workflow: ", err);
  } else if (row.Category == "would copy" || row.Category == "would overwrite") {
    return files::writeFileWithParentObserver(root, row.Path, content, observer);
  }
  return Error();
}

std::vector<WikiReportItem> wikiImportItems(const wikiRun& run, bool apply) {
  std::vector<WikiReportItem> out;
  if (!run.importPlan) return out;
  for (const auto& f : run.importPlan->Files) {
    if (sameWikiFileState(f.Before, f.After)) continue;
    if (apply && !f.Installed) continue;
    out.push_back({f.Before.Exists ? "replace with backup" : "import", f.Path});
  }
  return out;
}

std::string wikiRecoveryGuidance(const wikiRun& run) {
  if (!run.importPlan || run.importPlan->location.empty()) return "";
  if (run.importPlan->Complete) return "Wiki adoption completed. Backups remain at " + Quote(run.importPlan->location) + ".\n";
  return "Wiki recovery state and backups: " + Quote(run.importPlan->location) +
         ". Keep these files. Run vestak alter to resume the pinned import.\n";
}

}  // namespace vestak::wiki
