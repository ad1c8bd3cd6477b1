/*
 * Connects the Dependabot file to the local refresh. The destination pairs its path with two
 * callbacks: one decides from the configuration whether the file is wanted, the other prepares a
 * plan and returns its output with a recheck bound to that plan's snapshot.
 */
#include "internal/dependabot/dependabot_refresh.hpp"

#include <memory>
#include <optional>

#include "internal/dependabot/dependabot_publish.hpp"
#include "internal/platform/text.hpp"

namespace vestak::dependabot {

namespace {

bool dependabotRequested(const config::Config& cfg) {
  dependabotSelection selection = dependabotSelectionFromConfig(&cfg);
  return selection.Configured && selection.Alteration != swatch::AlterationMode::Never;
}

Result<std::optional<stage::refreshRendering>> renderDependabot(const config::Config& cfg,
                                                                const std::string& projectDir) {
  Result<std::shared_ptr<dependabotPlan>> plan = prepareDependabotExecution(&cfg, projectDir);
  if (!plan.ok()) return plan.error();
  // Other outcomes, such as create, give an empty optional: nothing to refresh, yet no error.
  if ((*plan)->Outcome != dependabotOutcome::unchanged && (*plan)->Outcome != dependabotOutcome::replace) {
    return std::optional<stage::refreshRendering>();
  }
  std::shared_ptr<dependabotPlan> planned = *plan;
  stage::refreshRendering out;
  out.Content = planned->Output;
  // The captured pointer keeps the plan and its snapshot alive after this function returns. Null
  // is passed because no `.github` was created here.
  out.Recheck = [planned](const platform::RootFS& root) {
    return recheckDependabotSnapshot(root, nullptr, planned->Snapshot);
  };
  return std::optional<stage::refreshRendering>(std::move(out));
}

}  // namespace

stage::refreshDestination dependabotRefreshDestination() {
  return {std::string(kDependabotPath), dependabotRequested, renderDependabot};
}

Result<stage::refreshedEntry> inspectRefreshedEntry(const platform::RootFS& parent, std::string_view name) {
  Result<dependabotDestinationSnapshot> snap = inspectDependabotEntry(parent, name, true);
  if (!snap.ok()) return snap.error();
  stage::refreshedEntry found;
  // Other kinds leave Content unset but still report their identity.
  if (snap->Kind == dependabotDestinationKind::regular) found.Content = std::move(snap->Content);
  found.Identity = snap->Identity;
  return found;
}

std::string refreshInspectionCause(const Error& err) {
  if (const auto* conflict = err.As<dependabotConflictError>()) {
    // "the Dependabot destination exceeds 1048576 bytes" becomes "the managed destination exceeds
    // 1048576 bytes".
    return platform::ReplaceAll(conflict->Reason(), "Dependabot", "managed");
  }
  return err.Message();
}

}  // namespace vestak::dependabot
