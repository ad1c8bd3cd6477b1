/*
 * Creates the missing parent directory of the Dependabot file in such a way that an entry
 * appearing at the same path meanwhile is reported as a conflict instead of being adopted. The
 * directory is made under a private name in the project root, checked, and renamed to its final
 * path without replacing anything; its identity and an open handle are then kept in parent_. The
 * observer passes publish and observe to the code that creates parents, and close releases the
 * handle afterwards. Checks compare file identity, because a name can come to denote another
 * directory between two steps.
 */
#include "internal/dependabot/dependabot_parent.hpp"

#include <cerrno>
#include <vector>

#include "internal/files/directory_publish.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::dependabot {

namespace {

// Takes the Result itself, so a failed lookup simply counts as a different directory and callers
// need no separate check.
bool sameDirectory(const Result<platform::FileInfo>& info, const platform::FileInfo& identity) {
  return info.ok() && info->IsDir() && platform::SameFile(*info, identity);
}

}  // namespace

// Both callbacks capture this, so the tracker must outlive the observer it returns.
files::parentObserver dependabotParentCreation::observer() {
  files::parentObserver obs;
  obs.publish = [this](const platform::RootFS& root, std::string_view path, mode_t mode) {
    return publish(root, path, mode);
  };
  obs.observe = [this](std::string_view path, const platform::FileInfo& info, bool created) {
    return observe(path, &info, created);
  };
  return obs;
}

// False means the path is not the tracked one and nothing was done; true means the tracked
// directory is in place. A repeated call for that path creates nothing: it looks the directory up
// again and compares it with the recorded identity.
Result<bool> dependabotParentCreation::publish(const platform::RootFS& root, std::string_view path, mode_t mode) {
  if (files::cleanPath(path) != path_) return false;
  if (parent_) {
    Result<platform::FileInfo> info = root.Lstat(path_);
    if (!info.ok()) {
      if (platform::IsNotExist(info.error())) {
        return dependabotConflict("the tracked destination parent disappeared after creation");
      }
      return dependabotConflict("the tracked destination parent cannot be inspected after creation");
    }
    // True can be passed for created because parent_ is set only after this object has published
    // the directory itself.
    if (Error err = observe(path_, &*info, true)) return err;
    return true;
  }
  return publishFirst(root, mode);
}

// Failures after the private directory has been opened and before the rename succeeds go through
// cleanup. Once the rename has succeeded, a failure is reported but the directory stays where it
// is.
Result<bool> dependabotParentCreation::publishFirst(const platform::RootFS& root, mode_t mode) {
  Result<platform::FileInfo> rootInfo = root.LstatRoot();
  // rootIdentity_ comes from the plan's snapshot, so a project root swapped since planning is
  // caught before anything is created.
  if (!sameDirectory(rootInfo, rootIdentity_)) {
    return dependabotConflict("the project root changed before destination parent creation");
  }
  Result<platform::FileInfo> existing = root.Lstat(path_);
  if (existing.ok()) return dependabotConflict("the destination parent appeared before its tracked creation");
  if (!platform::IsNotExist(existing.error())) {
    return dependabotConflict("the destination parent cannot be inspected before creation");
  }

  // A run killed before its publication left its private directory.
  if (Error err = files::removeLeftoverPrivateDirectories(root, kPrivateParentPrefix)) {
    return Error::Wrap("removing leftover private Dependabot parents: ", err);
  }
  Result<std::string> named = files::privateDirectoryName(kPrivateParentPrefix);
  if (!named.ok()) return named.error();
  const std::string privateName = std::move(*named);
  if (Error err = files::makeDirectory(root, privateName, mode)) {
    return Error::Wrap("creating private Dependabot parent " + platform::Quote(privateName) + ": ", err);
  }
  Result<platform::FileInfo> made = root.Lstat(privateName);
  if (!made.ok() || !made->IsDir()) {
    (void)files::removeDirectory(root, privateName);
    return dependabotConflict("the private destination parent cannot be verified");
  }
  // This identity is the reference for the rest of the method: the opened handle, the private name
  // before the rename, the published path and the reopened handle are all compared with it.
  const platform::FileInfo privateIdentity = *made;
  Result<platform::RootFS> opened = root.OpenRoot(privateName);
  if (!opened.ok()) {
    (void)files::removeDirectory(root, privateName);
    return Error::Wrap("opening private Dependabot parent " + platform::Quote(privateName) + ": ", opened.error());
  }
  platform::RootFS privateRoot = std::move(*opened);

  // Until the rename succeeds every way out closes the private handle and
  // removes the private directory, as long as it is still the one made here.
  auto cleanup = [&](Error err) -> Error {
    std::vector<Error> errs{std::move(err)};
    // The handle may already be closed here, since it is closed just before the rename and the
    // rename can still fail.
    if (privateRoot.IsOpen()) errs.push_back(privateRoot.Close());
    Result<platform::FileInfo> now = root.Lstat(privateName);
    if (now.ok()) {
      if (now->IsDir() && platform::SameFile(*now, privateIdentity)) {
        errs.push_back(files::removeDirectory(root, privateName));
      }
    } else if (!platform::IsNotExist(now.error())) {
      // A private name that no longer exists leaves nothing to remove and adds no error; any other
      // lookup failure is reported along with the cause.
      errs.push_back(now.error());
    }
    return Join(std::move(errs));
  };

  if (!sameDirectory(privateRoot.LstatRoot(), privateIdentity)) {
    return cleanup(dependabotConflict("the private destination parent changed while it was opened"));
  }
  // A plain open of the project root by its name: the rename below acts in
  // the directory the name denotes now, which must still be the root.
  Result<platform::RootFS> plainRoot = platform::RootFS::Open(root.Name());
  if (!plainRoot.ok()) {
    return cleanup(Error::Wrap("opening project root for destination parent publication: ", plainRoot.error()));
  }
  // In cleanup(closePlain(...)) the argument is evaluated first, so the plain root is closed
  // before the private directory is removed. The removal goes through root and does not need it.
  auto closePlain = [&](Error err) -> Error { return Join({std::move(err), plainRoot->Close()}); };
  if (!sameDirectory(plainRoot->LstatRoot(), *rootInfo)) {
    return cleanup(closePlain(dependabotConflict("the project root changed before destination parent publication")));
  }
  if (hooks_.beforePublish) {
    // The hook runs ahead of the last identity check, so a private directory it swaps is still
    // detected.
    if (Error err = hooks_.beforePublish(root, privateName, path_)) return cleanup(closePlain(err));
  }
  // The rename acts on the name and not on the open handle, so the name has to be checked again.
  Result<platform::FileInfo> before = root.Lstat(privateName);
  if (!before.ok() || !platform::SameFile(*before, privateIdentity)) {
    return cleanup(closePlain(dependabotConflict("the private destination parent changed before publication")));
  }
  if (Error err = privateRoot.Close()) {
    return cleanup(closePlain(Error::Wrap(
        "closing private Dependabot parent " + platform::Quote(privateName) + " before publication: ", err)));
  }
  if (Error err = files::publishDirectoryNoReplace(*plainRoot, privateName, path_)) {
    // An entry at the final path after a failed rename means that something else got there first,
    // which is a conflict. Other failures keep their own error.
    if (root.Lstat(path_).ok()) {
      return cleanup(closePlain(dependabotConflict("the destination parent appeared during protected creation")));
    }
    return cleanup(
        closePlain(Error::Wrap("publishing protected Dependabot parent " + platform::Quote(path_) + ": ", err)));
  }

  // Published: nothing is removed from here on.
  if (Error err = plainRoot->Close()) return err;
  // A rename keeps the identity of a directory, so the final path must now show the one recorded
  // under the private name.
  Result<platform::FileInfo> published = root.Lstat(path_);
  if (!published.ok() || !platform::SameFile(*published, privateIdentity)) {
    return dependabotConflict("the published destination parent identity changed");
  }
  Result<platform::RootFS> reopened = reopenPublishedDependabotParent(root, path_, privateIdentity);
  if (!reopened.ok()) return reopened.error();
  // Set last, so after a failed verification parent_ stays empty and observe will not accept the
  // directory as tracked.
  parent_ = dependabotCreatedParent{privateIdentity, std::make_shared<platform::RootFS>(std::move(*reopened))};
  return true;
}

// Other paths pass without an error. For the tracked path a conflict arises when the entry is
// absent or no directory, when nothing has been published yet, when the identity differs, or when
// the caller says it did not create the directory.
Error dependabotParentCreation::observe(std::string_view path, const platform::FileInfo* info, bool created) {
  if (files::cleanPath(path) != path_) return Error();
  if (!info || !info->IsDir()) return dependabotConflict("the destination parent type changed after inspection");
  if (!parent_) return dependabotConflict("the destination parent appeared before its tracked creation");
  if (!platform::SameFile(*info, parent_->identity)) {
    return dependabotConflict("the tracked destination parent identity changed after creation");
  }
  if (!created) return dependabotConflict("the tracked destination parent was not published by this execution");
  return Error();
}

// May be called more than once: the handle is taken out of parent_ first, so a second call finds
// none and returns an empty Error. The identity remains, so observe still works after closing.
Error dependabotParentCreation::close() {
  if (!parent_ || !parent_->root) return Error();
  std::shared_ptr<platform::RootFS> handle = std::move(parent_->root);
  parent_->root.reset();
  if (!handle->IsOpen()) return Error();
  return handle->Close();
}

// Returns null when there is no parent to create, and closeDependabotParent accepts that. The path
// is cleaned once here because publish and observe compare it with cleaned paths.
std::shared_ptr<dependabotParentCreation> newDependabotParentCreationWithHooks(dependabotParentCreationHooks hooks,
                                                                               const dependabotPlan& plan) {
  if (plan.Outcome != dependabotOutcome::create || plan.Snapshot.Parent.Exists) return nullptr;
  platform::FileInfo rootIdentity;
  if (plan.Snapshot.Root.Identity) rootIdentity = *plan.Snapshot.Root.Identity;
  return std::make_shared<dependabotParentCreation>(files::cleanPath(plan.Snapshot.Parent.Path), rootIdentity,
                                                    std::move(hooks));
}

std::shared_ptr<dependabotParentCreation> newDependabotParentCreation(const dependabotPlan& plan) {
  return newDependabotParentCreationWithHooks({}, plan);
}

// A hook replaces the normal closing entirely and runs before the null check, so it has to cope
// with a null tracker.
Error closeDependabotParent(dependabotParentCreation* tracker, const dependabotParentCloseFunc& closeHook) {
  if (closeHook) return closeHook(tracker);
  if (!tracker) return Error();
  return tracker->close();
}

Result<platform::RootFS> reopenPublishedDependabotParent(const platform::RootFS& root, std::string_view path,
                                                         const platform::FileInfo& identity) {
  Result<platform::RootFS> opened = root.OpenRoot(path);
  if (!opened.ok()) return dependabotConflict("the published destination parent identity changed");
  // Asks the opened handle rather than the path, so the check covers the very directory that is
  // returned.
  if (!sameDirectory(opened->LstatRoot(), identity)) {
    (void)opened->Close();
    return dependabotConflict("the published destination parent identity changed");
  }
  return std::move(*opened);
}

}  // namespace vestak::dependabot
