#pragma once
// Carrying out a managed plan: each destination looked at again and
// re-planned right before it is written or removed, so that a file that
// changed since planning is never overwritten.

#include <string>
#include <vector>

#include "internal/files/atomic_write.hpp"
#include "internal/managed/plan.hpp"
#include "internal/platform/error.hpp"

namespace vestak::managed {

/// One destination the apply changed (operation write or remove).
struct managedApplyResult {
  std::string Path;
  managedOperation Operation = managedOperation::None;
};

/// The changes made, in order, beside the error that ended the apply (the
/// failing destination is listed when it was changed before the failure).
using managedApplyOutcome = Partial<std::vector<managedApplyResult>>;

managedApplyOutcome applyManagedFilesWithHooks(const std::string& projectDir, const managedPlan& plan,
                                               const files::publishHooks& hooks);
/// The same with every callback absent.
managedApplyOutcome applyManagedFiles(const std::string& projectDir, const managedPlan& plan);

/// The planned file re-planned against what stands there now.
Result<managedPlanFile> recheckManagedPlanFile(const platform::RootFS& root, const managedPlanFile& planned);

}  // namespace vestak::managed
