#pragma once
// Writing the managed plan's files.

#include <string>
#include <vector>

#include "internal/alter/managed_execution.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// What the apply step changed; returned beside an error too (every
/// change made before the failure).
struct managedApplyOutcome {
  std::vector<managedApplyResult> results;
  Error err;
};

managedApplyOutcome applyManagedFilesWithHooks(const std::string& projectDir, const managed::managedPlan& plan,
                                               const files::managedApplyHooks& hooks);
/// The same with every callback absent.
managedApplyOutcome applyManagedFiles(const std::string& projectDir, const managed::managedPlan& plan);

}  // namespace vestak::alter
