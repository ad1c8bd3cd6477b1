/*
 * Creates a shell starter file unless the policy inspection gives a reason against it. When
 * writing, leftovers are removed first, then the policy is inspected, then the file is published;
 * otherwise only the inspection runs.
 */
#include "internal/inspect/shell_starter.hpp"

#include "internal/files/atomic_write.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/stage/row_words.hpp"

namespace vestak::inspect {

Result<shellStarterOutcome> applyShellStarter(const platform::RootFS& root, std::string_view path,
                                              std::string_view content, bool write,
                                              const files::publishHooks& hooks) {
  if (write) {
    if (Error err = files::removeLeftoversBeside(root, path)) return err;
  }
  Result<ShellPolicy> policy = InspectShellPolicy(root.Name(), std::string(path));
  if (!policy.ok()) return policy.error();
  // Any reason skips the starter, including "existing Shell policy preserved", which asks for no
  // adoption.
  if (!policy->Reason.empty()) return shellStarterOutcome{true, policy->Reason};
  if (write) {
    files::publication created = files::publishFile(root, path, content, /*createOnly=*/true, hooks);
    if (created.err) return created.err;
    if (!created.changed) return shellStarterOutcome{true, std::string(stage::word(stage::NamedReason::ExistingSharedPreserved))};
  }
  return shellStarterOutcome{};
}

}  // namespace vestak::inspect
