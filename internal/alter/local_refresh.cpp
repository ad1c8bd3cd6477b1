#include "internal/alter/local_refresh.hpp"

#include <memory>

#include "internal/dependabot/dependabot_publish.hpp"
#include "internal/managed/render.hpp"
#include "internal/managed/selection.hpp"
#include "internal/platform/text.hpp"
#include "internal/projecttree/config_repair.hpp"

namespace vestak::alter {

namespace {

/// Any destination, inspected as the Dependabot file is: one bounded read,
/// every refusal a Dependabot conflict.
Result<localrefresh::inspectedFile> inspectLocalDestination(const platform::RootFS& parent, std::string_view name) {
  Result<dependabot::dependabotDestinationSnapshot> snap = dependabot::inspectDependabotEntry(parent, name, true);
  if (!snap.ok()) return snap.error();
  localrefresh::inspectedFile found;
  if (snap->Kind == dependabot::dependabotDestinationKind::regular) found.Content = std::move(snap->Content);
  found.Identity = snap->Identity;
  return found;
}

/// A Dependabot conflict's reason, speaking of the managed destination.
std::string localInspectionCause(const Error& err) {
  if (const auto* conflict = err.As<dependabot::dependabotConflictError>()) {
    return platform::ReplaceAll(conflict->Reason(), "Dependabot", "managed");
  }
  return err.Message();
}

bool dependabotRequested(const config::Config& cfg) {
  dependabot::dependabotSelection selection = dependabot::dependabotSelectionFromConfig(&cfg);
  return selection.Configured && selection.Alteration != swatch::AlterationMode::Never;
}

/// The Dependabot plan's bytes, re-checked against the snapshot it rests on.
Result<std::optional<localrefresh::rendering>> renderDependabot(const config::Config& cfg,
                                                                const std::string& projectDir) {
  Result<std::shared_ptr<dependabot::dependabotPlan>> plan = dependabot::prepareDependabotExecution(&cfg, projectDir);
  if (!plan.ok()) return plan.error();
  if ((*plan)->Outcome != dependabot::dependabotOutcome::unchanged &&
      (*plan)->Outcome != dependabot::dependabotOutcome::replace) {
    return std::optional<localrefresh::rendering>();
  }
  std::shared_ptr<dependabot::dependabotPlan> planned = *plan;
  localrefresh::rendering out;
  out.Content = planned->Output;
  out.Recheck = [planned](const platform::RootFS& root) {
    return dependabot::recheckDependabotSnapshot(root, nullptr, planned->Snapshot);
  };
  return std::optional<localrefresh::rendering>(std::move(out));
}

localrefresh::parts localParts(const localManagedRenderFunc& render) {
  localrefresh::parts with;
  with.Destinations.push_back({std::string(dependabot::kDependabotPath), dependabotRequested, renderDependabot});
  for (std::string_view fragment : managed::kLocallyRefreshedFragments) {
    std::string path(fragment);
    with.Destinations.push_back(
        {path, nullptr,
         [render, path](const config::Config& cfg,
                        const std::string&) -> Result<std::optional<localrefresh::rendering>> {
           Result<std::optional<std::string>> bytes = render(cfg, path);
           if (!bytes.ok()) return bytes.error();
           if (!*bytes) return std::optional<localrefresh::rendering>();
           return std::optional<localrefresh::rendering>(localrefresh::rendering{std::move(**bytes), nullptr});
         }});
  }
  with.ValidateConfig = projecttree::validateConfig;
  with.Inspect = inspectLocalDestination;
  with.InspectionCause = localInspectionCause;
  return with;
}

}  // namespace

Result<std::optional<std::string>> renderLocalManagedFragment(const config::Config& cfg, const std::string& path) {
  Result<std::vector<managed::managedSelection>> selections = managed::selectManagedFiles(&cfg);
  if (!selections.ok()) return selections.error();
  for (const managed::managedSelection& selection : *selections) {
    if (selection.Entry.Path != path) continue;
    if (!selection.Enabled) break;
    Result<managed::managedRenderedFiles> rendered = managed::renderManagedFiles(&cfg, {selection});
    if (!rendered.ok()) return rendered.error();
    auto it = rendered->find(path);
    if (it == rendered->end()) break;
    return std::optional<std::string>(it->second);
  }
  return std::optional<std::string>();
}

LocalRefreshResult ApplyLocal(const config::Config* cfg, const std::string& projectDir,
                              const std::vector<std::string>& paths) {
  return applyLocalWithRenderer(cfg, projectDir, paths, renderLocalManagedFragment, {});
}

LocalRefreshResult applyLocalWithRenderer(const config::Config* cfg, const std::string& projectDir,
                                          const std::vector<std::string>& paths,
                                          const localManagedRenderFunc& render,
                                          const files::publishHooks& writeHooks) {
  return localrefresh::Apply(localParts(render), cfg, projectDir, paths, writeHooks);
}

}  // namespace vestak::alter
