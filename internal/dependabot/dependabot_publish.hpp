#pragma once
// The Dependabot snapshot of the project and the race-safe publication of
// `.github/dependabot.yml`. Every fact the plan rests on is taken once and
// verified again before anything is written and right before the new file
// is put in place; a new file is hard-linked into place (never replacing
// an entry that appeared meanwhile), an owned one replaced by a rename.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/dependabot/dependabot_parent.hpp"
#include "internal/dependabot/dependabot_plan.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::dependabot {

/// Optional callbacks of the inspection (all absent in a run).
struct dependabotInspectionHooks {
  /// Before the project root is opened, with its path.
  std::function<Error(const std::string& root)> beforeRootOpen;
  /// Before a regular entry is opened, with its project-relative path.
  std::function<Error(std::string_view path)> beforeOpen;
  /// Reads the opened file in place of the bounded read (at most `limit`
  /// bytes; more is ErrTooLarge).
  std::function<Result<std::string>(std::string_view path, platform::File& file, uint64_t limit)> read;
};

/// Inspects the destination and plans it for the configuration; not
/// requested plans open nothing on disk. Never absent on success.
Result<std::shared_ptr<dependabotPlan>> prepareDependabotExecutionWithHooks(const config::Config* cfg,
                                                                            const std::string& projectDir,
                                                                            const dependabotInspectionHooks& hooks);
Result<std::shared_ptr<dependabotPlan>> prepareDependabotExecution(const config::Config* cfg,
                                                                   const std::string& projectDir);

/// The root, `.github` and both Dependabot names through the root handle.
Result<dependabotSnapshot> inspectDependabotSnapshot(const platform::RootFS& root,
                                                     const dependabotInspectionHooks& hooks);

/// One entry below `root`: its kind and identity, and its bytes when it is
/// a regular file and `read` is set. Every refusal is a conflict.
Result<dependabotDestinationSnapshot> inspectDependabotEntry(const platform::RootFS& root, std::string_view path,
                                                             bool read, const dependabotInspectionHooks& hooks = {});

/// The snapshot must still hold; `created` is the identity of a `.github`
/// this run made (may be absent).
Error recheckDependabotSnapshot(const platform::RootFS& root, const platform::FileInfo* created,
                                const dependabotSnapshot& snapshot);

/// Whether two inspections found the same entry (and bytes, when asked).
bool sameDependabotEntry(const dependabotDestinationSnapshot& a, const dependabotDestinationSnapshot& b,
                         bool compareBytes);

/// The plan must be publishable as it stands.
Error validateDependabotPublicationPlan(const dependabotPlan& plan);

/// Publishes a create or replace plan; `parent` is the `.github` the run's
/// tracker created (may be absent), `closeParent` replaces the closing of
/// a tracker the publication makes itself (may be absent). `changed`: the
/// new file stands at the destination, also beside an error that followed
/// its publication; a destination that appeared meanwhile is a conflict
/// error.
files::publication applyDependabotPlanWithParentCloseHook(const std::string& projectDir,
                                                          const dependabotCreatedParent* parent,
                                                          const dependabotParentCloseFunc& closeParent,
                                                          const dependabotPlan& plan,
                                                          const files::publishHooks& hooks);

/// The run's step: the tracker's created parent, no close callback.
files::publication applyDependabotPlanWithParentAndHooks(const std::string& projectDir,
                                                         const dependabotCreatedParent* parent,
                                                         const dependabotPlan& plan,
                                                         const files::publishHooks& hooks);

}  // namespace vestak::dependabot
