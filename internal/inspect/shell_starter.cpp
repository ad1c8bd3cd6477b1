#include "internal/inspect/shell_starter.hpp"

#include "internal/files/atomic_write.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/stage/row_words.hpp"

namespace vestak::inspect {

Result<shellStarterOutcome> applyShellStarter(const platform::RootFS& root, std::string_view path,
                                              std::string_view content, bool write,
                                              const files::managedApplyHooks& hooks) {
  if (write) {
    if (Error err = files::removeLeftoversBeside(root, path)) return err;
  }
  Result<ShellPolicy> policy = InspectShellPolicy(root.Name(), std::string(path));
  if (!policy.ok()) return policy.error();
  if (!policy->Reason.empty()) return shellStarterOutcome{true, policy->Reason};
  if (write) {
    files::managedChange created = files::writeManagedFile(root, path, content, /*createOnly=*/true, hooks);
    if (created.err) return created.err;
    if (!created.value) return shellStarterOutcome{true, std::string(stage::word(stage::NamedReason::ExistingSharedPreserved))};
  }
  return shellStarterOutcome{};
}

}  // namespace vestak::inspect
