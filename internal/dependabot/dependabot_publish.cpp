/*
 * Records the state of `.github/dependabot.yml` and its surroundings in a snapshot, has the plan
 * decided from it, and later writes the planned bytes if the disk still matches. Preparation comes
 * first and publication takes the plan it returned, so the snapshot inside the plan links the two.
 * Publication compares it with the disk before it creates anything and gives the same comparison
 * to the file publisher. Unsuitable or changed disk state becomes a conflict error, while failures
 * to open or close the project root keep their cause in a wrapped error.
 */
#include "internal/dependabot/dependabot_publish.hpp"

#include <vector>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/quote.hpp"
#include "internal/stage/marker.hpp"

namespace vestak::dependabot {

namespace {

// For a created file; a replacement keeps the permission bits of the file it replaces.
constexpr mode_t kNewDependabotMode = 0644;
constexpr files::publishWords kDependabotWords{"temporary Dependabot file", "Dependabot destination",
                                               "Dependabot destination parent"};
// For `.github` itself, when publication has to create it.
constexpr mode_t kParentMode = 0755;

// Expects information taken without following links, or a symlink would be classed as its target.
// Devices, sockets and pipes all fall under `other`.
dependabotDestinationKind dependabotKind(const platform::FileInfo& info) {
  switch (info.type) {
    case platform::FileType::Regular:
      return dependabotDestinationKind::regular;
    case platform::FileType::Symlink:
      return dependabotDestinationKind::symlink;
    case platform::FileType::Dir:
      return dependabotDestinationKind::directory;
    default:
      return dependabotDestinationKind::other;
  }
}

// Keeps the cause instead of turning it into a conflict, so an ordinary open or close failure gets
// no conflict row from dependabotConflictResult.
Error wrapRoot(std::string_view what, const std::string& dir, Error err) {
  return Error::Wrap(std::string(what) + " " + platform::Quote(dir) + ": ", std::move(err));
}

// Fills in the paths first, so that entries the inspection doesn't reach still carry their path
// and read as missing. The root has no identity yet; a plan without one is refused before
// publication.
dependabotSnapshot emptySnapshot() {
  dependabotSnapshot s;
  s.Root = {".", true, std::nullopt};
  s.Parent = {std::string(kDependabotParentPath), false, std::nullopt};
  s.Alternate.Path = std::string(kDependabotAlternatePath);
  s.Destination.Path = std::string(kDependabotPath);
  return s;
}

// Reads through the open handle after proving that it is the file inspected by path. The caller
// keeps ownership of `file` and closes it, whatever is returned here.
Result<std::string> inspectOpenedDependabotFile(std::string_view path, platform::File& file,
                                                const platform::FileInfo& before,
                                                const dependabotInspectionHooks& hooks) {
  Result<platform::FileInfo> opened = file.Stat();
  if (!opened.ok()) return dependabotConflict("the opened Dependabot destination cannot be inspected");
  // The entry can be swapped between the status call and the open. Comparing the handle with
  // `before` ensures that the bytes and the recorded identity belong to the same file.
  if (!opened->IsRegular() || !platform::SameFile(*opened, before)) {
    return dependabotConflict("the Dependabot destination changed while it was opened");
  }
  Result<std::string> bytes =
      hooks.read ? hooks.read(path, file, kDependabotMaxBytes) : file.ReadAllLimited(kDependabotMaxBytes);
  if (!bytes.ok()) {
    if (bytes.error().Is<platform::ErrTooLarge>()) {
      return dependabotConflict("the Dependabot destination exceeds 1048576 bytes");
    }
    return dependabotConflict("the Dependabot destination cannot be read");
  }
  // A read hook may return more than the limit without an error, so the size is tested again.
  // Exactly 1048576 bytes pass; 1048577 are refused.
  if (bytes->size() > kDependabotMaxBytes)
    return dependabotConflict("the Dependabot destination exceeds 1048576 bytes");
  return std::move(*bytes);
}

// Covers three situations: a parent that existed must be the same directory, one created for this
// publication must be the created directory, and one that was absent and not created must still be
// absent.
Error recheckDependabotParent(const platform::RootFS& root, const dependabotIdentitySnapshot& parent,
                              const platform::FileInfo* created) {
  Result<platform::FileInfo> info = root.Lstat(parent.Path);
  if (parent.Exists || created) {
    if (!info.ok()) {
      if (platform::IsNotExist(info.error()))
        return dependabotConflict("the destination parent disappeared after inspection");
      return dependabotConflict("the destination parent cannot be reinspected");
    }
    if (!info->IsDir()) return dependabotConflict("the destination parent type changed after inspection");
    // A created parent takes precedence, because a snapshot taken while it was absent has no
    // identity to compare. If neither identity is available, the check fails rather than passes.
    const platform::FileInfo* want = created ? created : (parent.Identity ? &*parent.Identity : nullptr);
    if (!want || !platform::SameFile(*info, *want)) {
      return dependabotConflict("the destination parent identity changed after inspection");
    }
    return Error();
  }
  if (info.ok()) return dependabotConflict("the destination parent appeared after inspection");
  if (!platform::IsNotExist(info.error())) return dependabotConflict("the destination parent cannot be reinspected");
  return Error();
}

// The result of a plan: whether the destination changed, beside the error.
files::publication outcome(bool changed, Error err) {
  files::publication p;
  p.changed = changed;
  p.err = std::move(err);
  return p;
}

}  // namespace

// A missing entry is a normal result with kind `missing` and no identity. With `read` false, or
// for an entry that isn't a regular file, the inspection ends at kind and identity and opens
// nothing.
Result<dependabotDestinationSnapshot> inspectDependabotEntry(const platform::RootFS& root, std::string_view path,
                                                             bool read, const dependabotInspectionHooks& hooks) {
  dependabotDestinationSnapshot snap;
  snap.Path = std::string(path);
  Result<platform::FileInfo> info = root.Lstat(path);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return snap;
    return dependabotConflict("a Dependabot destination cannot be inspected");
  }
  snap.Kind = dependabotKind(*info);
  snap.Identity = *info;
  if (snap.Kind != dependabotDestinationKind::regular || !read) return snap;

  if (hooks.beforeOpen) {
    // The hook's own error is dropped; the caller sees a conflict, as for a real change on disk.
    if (Error err = hooks.beforeOpen(path)) {
      return dependabotConflict("the Dependabot destination changed before it was opened");
    }
  }
  Result<platform::File> file = root.OpenRead(path);
  if (!file.ok()) return dependabotConflict("the Dependabot destination cannot be opened");
  Result<std::string> bytes = inspectOpenedDependabotFile(path, *file, *info, hooks);
  // Closes before either result is looked at, so a failed read releases the handle too. When both
  // fail, the read error is the one reported.
  Error closed = file->Close();
  if (!bytes.ok()) return bytes.error();
  if (closed) return dependabotConflict("the Dependabot destination cannot be closed after inspection");
  snap.Content = std::move(*bytes);
  return snap;
}

// Works from the outside in: root, parents, alternate, destination. The first failure ends the
// inspection, and no partial snapshot is returned.
Result<dependabotSnapshot> inspectDependabotSnapshot(const platform::RootFS& root,
                                                     const dependabotInspectionHooks& hooks) {
  dependabotSnapshot snap = emptySnapshot();
  Result<platform::FileInfo> rootInfo = root.LstatRoot();
  if (!rootInfo.ok()) return dependabotConflict("the project root cannot be inspected");
  if (!rootInfo->IsDir()) return dependabotConflict("the project root is not a directory");
  snap.Root.Identity = *rootInfo;

  // Rewrapping the message as a conflict lets a bad parent appear as a file row like the other
  // refusals.
  if (Error err = files::checkParents(root, kDependabotPath, "Dependabot destination parent")) {
    return dependabotConflict(err.Message());
  }
  Result<platform::FileInfo> parent = root.Lstat(kDependabotParentPath);
  // An absent `.github` isn't an error: Exists stays false, and publication later creates the
  // directory.
  if (parent.ok()) {
    snap.Parent.Exists = true;
    snap.Parent.Identity = *parent;
  } else if (!platform::IsNotExist(parent.error())) {
    return dependabotConflict("the destination parent cannot be inspected");
  }

  Result<dependabotDestinationSnapshot> alternate =
      inspectDependabotEntry(root, kDependabotAlternatePath, false, hooks);
  if (!alternate.ok()) return alternate.error();
  snap.Alternate = std::move(*alternate);
  // An existing alternate makes the planner refuse whatever the destination holds, so the
  // destination isn't read then. It stays `missing` in the snapshot, which in that case doesn't
  // prove that it is absent.
  if (snap.Alternate.Kind == dependabotDestinationKind::missing) {
    Result<dependabotDestinationSnapshot> dest = inspectDependabotEntry(root, kDependabotPath, true, hooks);
    if (!dest.ok()) return dest.error();
    snap.Destination = std::move(*dest);
  }
  return snap;
}

// Turns a configuration into a plan: select, open the root, take the snapshot, render the bodies,
// decide. The root handle is closed before the plan is returned, so publication opens its own.
Result<std::shared_ptr<dependabotPlan>> prepareDependabotExecutionWithHooks(const config::Config* cfg,
                                                                            const std::string& projectDir,
                                                                            const dependabotInspectionHooks& hooks) {
  dependabotSelection selection = dependabotSelectionFromConfig(cfg);
  // Leaves before the disk is touched, so a link or an unreadable root can't fail a run that
  // didn't ask for Dependabot. An invalid mode word is an empty optional, which doesn't equal
  // Never, so it goes on to be refused by the planner.
  if (!selection.Configured || selection.Alteration == swatch::AlterationMode::Never) {
    return std::make_shared<dependabotPlan>();
  }
  if (hooks.beforeRootOpen) {
    if (Error err = hooks.beforeRootOpen(projectDir))
      return wrapRoot("opening Dependabot project root", projectDir, err);
  }
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return wrapRoot("opening Dependabot project root", projectDir, root.error());

  // Each return after the root is opened goes through this once, so the handle is closed and a
  // close failure is joined to the main error.
  auto finish = [&](Error err) -> Error {
    Error closed = root->Close();
    return Join({std::move(err), closed ? wrapRoot("closing Dependabot project root", projectDir, closed) : Error()});
  };
  Result<dependabotSnapshot> snapshot = inspectDependabotSnapshot(*root, hooks);
  if (!snapshot.ok()) return finish(snapshot.error());
  Result<dependabotBodies> bodies = renderDependabotBodies();
  if (!bodies.ok()) return finish(bodies.error());
  Result<dependabotPlan> plan = planDependabot(selection, *snapshot, *bodies);
  // A failed close discards even a good plan.
  if (Error err = finish(plan.ok() ? Error() : plan.error())) return err;
  return std::make_shared<dependabotPlan>(std::move(*plan));
}

Result<std::shared_ptr<dependabotPlan>> prepareDependabotExecution(const config::Config* cfg,
                                                                   const std::string& projectDir) {
  return prepareDependabotExecutionWithHooks(cfg, projectDir, {});
}

// Two missing entries are equal without identities; otherwise both identities must be present and
// match. Bytes count only on request, which lets the recheck compare them itself and give a more
// exact reason.
bool sameDependabotEntry(const dependabotDestinationSnapshot& a, const dependabotDestinationSnapshot& b,
                         bool compareBytes) {
  if (a.Kind != b.Kind) return false;
  if (a.Kind == dependabotDestinationKind::missing) return true;
  if (!a.Identity || !b.Identity || !platform::SameFile(*a.Identity, *b.Identity)) return false;
  return !compareBytes || a.Content == b.Content;
}

// Repeats the inspection and compares it with the snapshot, reporting the first difference.
// `created` is null until the parent has been created for this publication; from then on it
// replaces the snapshot's parent identity.
Error recheckDependabotSnapshot(const platform::RootFS& root, const platform::FileInfo* created,
                                const dependabotSnapshot& snapshot) {
  Result<platform::FileInfo> rootInfo = root.LstatRoot();
  if (!rootInfo.ok() || !rootInfo->IsDir() || !snapshot.Root.Identity ||
      !platform::SameFile(*rootInfo, *snapshot.Root.Identity)) {
    return dependabotConflict("the project root changed after inspection");
  }
  if (Error err = recheckDependabotParent(root, snapshot.Parent, created)) return err;

  Result<dependabotDestinationSnapshot> alternate = inspectDependabotEntry(root, snapshot.Alternate.Path, false);
  if (!alternate.ok()) return alternate.error();
  if (!sameDependabotEntry(*alternate, snapshot.Alternate, false)) {
    return dependabotConflict("the alternate .github/dependabot.yaml entry changed after inspection");
  }

  Result<dependabotDestinationSnapshot> dest = inspectDependabotEntry(root, snapshot.Destination.Path, true);
  if (!dest.ok()) return dest.error();
  const dependabotDestinationSnapshot& was = snapshot.Destination;
  // The kind is compared before the identity, so a file that became a link is reported as a type
  // change.
  if (dest->Kind != was.Kind) return dependabotConflict("the Dependabot destination type changed after inspection");
  // A plan with a write outcome has been validated to have a missing or a regular destination, so
  // for publication this is the create case, with no identity or bytes to compare.
  if (dest->Kind != dependabotDestinationKind::regular) return Error();
  if (!sameDependabotEntry(*dest, was, false)) {
    return dependabotConflict("the Dependabot destination identity changed after inspection");
  }
  const std::string oldBytes = was.Content.value_or("");
  const std::string newBytes = dest->Content.value_or("");
  // A lost or added marker also changes the bytes, so this test has to come first for the change
  // of ownership to get its own reason.
  if (stage::hasManagedMarker(oldBytes, kDependabotPath) != stage::hasManagedMarker(newBytes, kDependabotPath)) {
    return dependabotConflict("the Dependabot ownership marker changed after inspection");
  }
  if (oldBytes != newBytes) return dependabotConflict("the Dependabot destination bytes changed after inspection");
  return Error();
}

// Checks that the plan agrees with itself, without reading the disk. Later steps rely on it: a
// replacement reads the mode from the destination identity, and the rechecks need the root
// identity.
Error validateDependabotPublicationPlan(const dependabotPlan& plan) {
  if (plan.Output.size() > kDependabotMaxBytes) return dependabotConflict("the planned output exceeds 1048576 bytes");
  if (!stage::hasManagedMarker(plan.Output, kDependabotPath)) {
    return dependabotConflict("the planned output lacks the ownership marker");
  }
  const dependabotDestinationSnapshot& dest = plan.Snapshot.Destination;
  if (plan.Outcome == dependabotOutcome::create && dest.Kind != dependabotDestinationKind::missing) {
    return dependabotConflict("the create plan does not have a missing destination snapshot");
  }
  if (plan.Outcome == dependabotOutcome::replace &&
      (dest.Kind != dependabotDestinationKind::regular || !dest.Identity)) {
    return dependabotConflict("the replace plan does not have a regular destination snapshot");
  }
  if (plan.Outcome != dependabotOutcome::create && plan.Outcome != dependabotOutcome::replace) {
    return dependabotConflict("the publication plan has no write outcome");
  }
  if (!plan.Snapshot.Root.Identity) return dependabotConflict("the publication plan lacks a project root identity");
  // An absent parent needs no identity, since it gets one when it is created.
  if (plan.Snapshot.Parent.Exists && !plan.Snapshot.Parent.Identity) {
    return dependabotConflict("the publication plan lacks a destination parent identity");
  }
  return Error();
}

// Publishes a create or replace plan; with another outcome it just removes leftover temporaries.
// With a null `parent`, it creates `.github` itself if the snapshot had none. A given `parent` is
// borrowed: its handle is used for the write and not closed here. The result tells whether the
// destination changed apart from the error, as a close can fail after a successful write.
files::publication applyDependabotPlanWithParentCloseHook(const std::string& projectDir,
                                                          const dependabotCreatedParent* parent,
                                                          const dependabotParentCloseFunc& closeParent,
                                                          const dependabotPlan& plan,
                                                          const files::publishHooks& hooks) {
  if (plan.Outcome != dependabotOutcome::create && plan.Outcome != dependabotOutcome::replace) {
    // Nothing to publish; a killed run may still have left a temporary.
    Result<platform::RootFS> opened = platform::RootFS::Open(projectDir);
    // With nothing to publish, a root that can't be opened counts as neither a change nor an
    // error.
    if (!opened.ok()) return {};
    Error removed = files::removeLeftoversBeside(*opened, kDependabotPath);
    (void)opened->Close();  // a handle that only listed and removed
    return outcome(false, removed);
  }
  if (Error err = validateDependabotPublicationPlan(plan)) return outcome(false, err);

  Result<platform::RootFS> opened = platform::RootFS::Open(projectDir);
  if (!opened.ok()) return outcome(false, wrapRoot("opening Dependabot project root", projectDir, opened.error()));
  platform::RootFS root = std::move(*opened);

  // The way-out actions, in reverse order of their setting up.
  std::vector<std::function<Error()>> wayOut;
  // Registered first and therefore run last, after the handles of the parent directory are closed.
  wayOut.push_back([&]() -> Error {
    Error err = root.Close();
    return err ? wrapRoot("closing Dependabot project root", projectDir, err) : Error();
  });
  bool published = false;
  // From here on each exit has to go through this, or the registered closes and their errors would
  // be skipped. The main error goes first into the join, and `published` is read at the time of
  // the call, so a late close failure still reports the change.
  auto finish = [&](Error err) -> files::publication {
    std::vector<Error> errs{std::move(err)};
    for (auto it = wayOut.rbegin(); it != wayOut.rend(); ++it) errs.push_back((*it)());
    return outcome(published, Join(std::move(errs)));
  };

  const std::string dest(kDependabotPath);
  const std::string parentPath = plan.Snapshot.Parent.Path;
  const platform::FileInfo* created = parent ? &parent->identity : nullptr;
  // Runs before the parent is created, so an outdated plan leaves no new directory behind.
  if (Error err = recheckDependabotSnapshot(root, created, plan.Snapshot)) return finish(err);

  // Declared outside the block because the way-out action holds a reference to it and runs when
  // the function finishes.
  std::shared_ptr<dependabotParentCreation> ownTracker;
  if (!plan.Snapshot.Parent.Exists && !parent) {
    // A file to replace implies a directory around it, so a snapshot without one contradicts the
    // plan.
    if (plan.Outcome == dependabotOutcome::replace) {
      return finish(dependabotConflict("the destination parent was absent for a replacement"));
    }
    ownTracker = newDependabotParentCreation(plan);
    if (!ownTracker) return finish(dependabotConflict("the destination parent was not created for publication"));
    // Registered before publish() is called, so the tracker is closed even if the creation fails
    // halfway.
    wayOut.push_back([&]() { return closeDependabotParent(ownTracker.get(), closeParent); });
    Result<bool> handled = ownTracker->publish(root, parentPath, kParentMode);
    if (!handled.ok()) return finish(handled.error());
    if (!*handled) return finish(dependabotConflict("the destination parent was not created for publication"));
    // From here on a parent created here and one passed in take the same path, with the handle and
    // the identity both coming from `parent`.
    parent = ownTracker->confirmedParent();
    created = parent ? &parent->identity : nullptr;
  }

  // The mask keeps the permission bits and drops set-user-ID, set-group-ID and sticky: 04755
  // becomes 0755. Validation has already ensured that a replacement has an identity to read.
  const mode_t mode = plan.Outcome == dependabotOutcome::replace
                          ? static_cast<mode_t>(plan.Snapshot.Destination.Identity->mode & 0777)
                          : kNewDependabotMode;

  const platform::RootFS* dir = nullptr;
  // Holds the directory if it is opened here; `dir` points to it or to the handle of `parent`, so
  // it has to live until the write is done.
  platform::RootFS ownDir;
  if (parent) {
    if (!parent->root || !parent->root->IsOpen()) {
      return finish(dependabotConflict("the created destination parent handle is unavailable"));
    }
    dir = parent->root.get();
  } else {
    Result<platform::RootFS> d = root.OpenRoot(parentPath);
    if (!d.ok()) return finish(dependabotConflict("the destination parent cannot be opened for publication"));
    ownDir = std::move(*d);
    dir = &ownDir;
    wayOut.push_back([&]() -> Error {
      Error err = ownDir.Close();
      return err ? Error::Wrap("closing Dependabot destination parent " + platform::Quote(parentPath) + ": ", err)
                 : Error();
    });
  }
  const platform::FileInfo* parentIdentity =
      created ? created : (plan.Snapshot.Parent.Identity ? &*plan.Snapshot.Parent.Identity : nullptr);
  // Asks the open handle, not the path, so a directory swapped between the recheck and the open is
  // noticed before anything is written into it.
  Result<platform::FileInfo> dirInfo = dir->LstatRoot();
  if (!dirInfo.ok() || !dirInfo->IsDir() || !parentIdentity || !platform::SameFile(*dirInfo, *parentIdentity)) {
    return finish(dependabotConflict("the destination parent changed while it was opened for publication"));
  }

  files::publishOptions options;
  // Creation must not overwrite a file that has turned up since the inspection; that case comes
  // back as `appeared`.
  options.createOnly = plan.Outcome == dependabotOutcome::create;
  options.mode = mode;
  // The parent has been opened or created and verified above, so the publisher has none to make.
  options.createParents = false;
  // Ignores the arguments and compares the whole snapshot through `root`, so root, parent and
  // alternate are covered besides the destination. `created` is captured by reference and already
  // holds the identity of a parent made above.
  options.recheck = [&](const platform::RootFS&, std::string_view) {
    return recheckDependabotSnapshot(root, created, plan.Snapshot);
  };
  files::publication p = files::publishIn(root, *dir, dest, plan.Output, options, kDependabotWords, hooks);
  // Copied before finish() runs, which reads it for the result.
  published = p.changed;
  // Reported as a conflict so that it gets a file row, like an entry found during the inspection.
  if (p.appeared) return finish(dependabotConflict("the destination appeared during protected creation"));
  return finish(std::move(p.err));
}

// The usual way in, with an empty function in place of a parent close hook.
files::publication applyDependabotPlanWithParentAndHooks(const std::string& projectDir,
                                                         const dependabotCreatedParent* parent,
                                                         const dependabotPlan& plan,
                                                         const files::publishHooks& hooks) {
  return applyDependabotPlanWithParentCloseHook(projectDir, parent, nullptr, plan, hooks);
}

}  // namespace vestak::dependabot
