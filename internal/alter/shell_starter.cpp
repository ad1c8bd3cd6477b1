#include "internal/alter/shell_starter.hpp"

#include <string>

#include "internal/files/atomic_write.hpp"
#include "internal/inspect/policy.hpp"

namespace vestak::alter {

Result<SwatchResult> processShellStarter(const platform::RootFS& root, std::string_view path,
                                         std::string_view alteration, std::string_view content, ApplyMode mode) {
  (void)alteration;  // "always" and "first-fit" are treated alike
  const std::string p(path);
  auto policy = inspect::InspectShellPolicy(root.Name(), p);
  if (!policy.ok()) return policy.error();
  if (!policy->Reason.empty()) return SwatchResult{p, std::string(kSkipped), policy->Reason};
  if (ShouldWrite(mode)) {
    files::managedChange created = files::writeManagedFile(root, path, content, /*createOnly=*/true);
    if (created.err) return created.err;
    if (!created.changed) return SwatchResult{p, std::string(kSkipped), std::string(kReasonExistingSharedSettings)};
  }
  return SwatchResult{p, std::string(kWouldCopy), ""};
}

}  // namespace vestak::alter
