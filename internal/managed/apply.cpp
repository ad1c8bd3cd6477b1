/*
 * Carries a managed plan out on disk in one pass over an opened project root: check the plan, sort
 * it, then take a fresh snapshot of each destination due to change and plan it again. The fresh
 * plan may cancel a step, but a switch between write and remove is an error. The first failure
 * ends the pass; earlier changes stay in place and are returned beside the error.
 */
#include "internal/managed/apply.hpp"

#include <algorithm>

#include "internal/managed/preflight.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::managed {

using platform::Quote;

// The planned content goes back in as the single rendered file; a disabled selection has none, so
// it is planned with a null map.
Result<managedPlanFile> recheckManagedPlanFile(const platform::RootFS& root, const managedPlanFile& planned) {
  Result<managedDestinationSnapshot> snap = snapshotManagedDestination(root, planned.Selection);
  if (!snap.ok()) return snap.error();
  if (!planned.Selection.Enabled) return planManagedFile(nullptr, *snap, planned.Selection);
  managedRenderedFiles rendered = {{planned.Selection.Entry.Path, planned.Content}};
  return planManagedFile(&rendered, *snap, planned.Selection);
}

managedApplyOutcome applyManagedFilesWithHooks(const std::string& projectDir, const managedPlan& plan,
                                               const files::publishHooks& hooks) {
  managedApplyOutcome out;
  // Checked before the root is opened, so a rejected plan leaves the project untouched.
  if (Error err = validateManagedPlan(plan.Files)) {
    out.err = err;
    return out;
  }
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    out.err = Error::Wrap("opening managed project root " + Quote(projectDir) + ": ", root.error());
    return out;
  }
  // Each return below goes through here, so the root is closed once and a close failure joins the
  // pending error.
  auto finish = [&](Error err) {
    Error closed = root->Close();
    if (closed) closed = Error::Wrap("closing managed project root " + Quote(projectDir) + ": ", closed);
    out.err = Join({std::move(err), std::move(closed)});
    return out;
  };
  std::vector<managedPlanFile> files = plan.Files;
  std::stable_sort(files.begin(), files.end(), [](const managedPlanFile& a, const managedPlanFile& b) {
    int ra = managedSelectionRank(a.Selection), rb = managedSelectionRank(b.Selection);
    return ra != rb ? ra < rb : a.Selection.Entry.Path < b.Selection.Entry.Path;
  });
  for (const managedPlanFile& planned : files) {
    const std::string& path = planned.Selection.Entry.Path;
    if (planned.Operation != managedOperation::Write && planned.Operation != managedOperation::Remove) {
      // Nothing to write; a killed run may still have left a temporary.
      if (Error err = files::removeLeftoversBeside(*root, path)) return finish(err);
      continue;
    }
    Result<managedPlanFile> now = recheckManagedPlanFile(*root, planned);
    if (!now.ok()) return finish(now.error());
    // A file due for removal that is already gone ends here, without a result.
    if (now->Operation == managedOperation::None || now->Operation == managedOperation::Preserve) continue;
    if (now->Operation != planned.Operation) {
      return finish(Error::New("managed destination " + Quote(path) + " changed to an incompatible operation"));
    }
    files::publication change =
        now->Operation == managedOperation::Write
            ? files::publishFile(*root, path, now->Content, isProtected(planned.Selection.Entry.Policy), hooks)
            : files::removeFile(*root, path, hooks);
    // Recorded before the error check, because a publish can rename and then fail on the directory
    // sync.
    if (change.changed) out.value.push_back({path, now->Operation});
    if (change.err) return finish(change.err);
  }
  return finish(Error());
}

managedApplyOutcome applyManagedFiles(const std::string& projectDir, const managedPlan& plan) {
  return applyManagedFilesWithHooks(projectDir, plan, files::publishHooks{});
}

}  // namespace vestak::managed
