#pragma once
// The tracker of a `.github` directory that this run must create for the
// Dependabot file: made once under a private name in the project root,
// verified, then published under its final name by a rename that never
// replaces an existing entry. Every later writer of the run that needs
// `.github` is handed the very directory this run made, or refused.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "internal/alter/dependabot_plan.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::alter {

/// The prefix of the private name `.github` is built under, followed by 26
/// random base-32 characters.
inline constexpr std::string_view kPrivateParentPrefix = ".vestak-dependabot-parent-";

/// The published `.github` of this run.
struct dependabotCreatedParent {
  platform::FileInfo identity;
  /// A rooted handle on it, open from publication until the tracker closes.
  std::shared_ptr<platform::RootFS> root;
};

/// Run right before the private directory is renamed into place, with the
/// project root handle, the private name and the tracked path.
struct dependabotParentCreationHooks {
  std::function<Error(const platform::RootFS& root, std::string_view privateName, std::string_view path)>
      beforePublish;
};

/// The tracker; exists only for a plan that creates the file while
/// `.github` is missing.
class dependabotParentCreation {
 public:
  dependabotParentCreation(std::string path, platform::FileInfo rootIdentity, dependabotParentCreationHooks hooks)
      : path_(std::move(path)), rootIdentity_(rootIdentity), hooks_(std::move(hooks)) {}
  ~dependabotParentCreation() { (void)close(); }
  dependabotParentCreation(const dependabotParentCreation&) = delete;
  dependabotParentCreation& operator=(const dependabotParentCreation&) = delete;

  /// The publish and observe hooks bound to this tracker.
  files::parentObserver observer();
  /// The created parent once published, else none.
  const dependabotCreatedParent* confirmedParent() const { return parent_ ? &*parent_ : nullptr; }
  /// Creates (first time) or confirms (later) the tracked directory when
  /// `path` is it: true means the caller must not create it.
  Result<bool> publish(const platform::RootFS& root, std::string_view path, mode_t mode);
  /// Checks a walked directory: the tracked path must be the directory
  /// this run published.
  Error observe(std::string_view path, const platform::FileInfo* info, bool created);
  /// Closes the kept handle; a second close does nothing.
  Error close();

 private:
  Result<bool> publishFirst(const platform::RootFS& root, mode_t mode);

  std::string path_;
  platform::FileInfo rootIdentity_;
  dependabotParentCreationHooks hooks_;
  std::optional<dependabotCreatedParent> parent_;
};

/// A tracker for the plan, or none when the plan is not a create or its
/// snapshot found `.github`.
std::shared_ptr<dependabotParentCreation> newDependabotParentCreationWithHooks(
    dependabotParentCreationHooks hooks, const dependabotPlan& plan);
/// The same without the callback.
std::shared_ptr<dependabotParentCreation> newDependabotParentCreation(const dependabotPlan& plan);

/// A replacement for closing the tracker (tests of the run).
using dependabotParentCloseFunc = std::function<Error(dependabotParentCreation*)>;

/// The callback's result when given, else `close` of the tracker (none
/// without a tracker).
Error closeDependabotParent(dependabotParentCreation* tracker, const dependabotParentCloseFunc& closeHook);

/// A rooted handle on the published directory at `path`, which must still
/// be the directory of `identity`; otherwise a conflict.
Result<platform::RootFS> reopenPublishedDependabotParent(const platform::RootFS& root, std::string_view path,
                                                         const platform::FileInfo& identity);

}  // namespace vestak::alter
