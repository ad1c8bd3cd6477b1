/*
 * Answers a policy query for a Python path with a default-constructed policy, whatever the
 * arguments, and the reason lookup reads from that same result.
 */
#include "internal/alter/policy_inspect.hpp"

namespace vestak::alter {

Result<PythonPolicy> InspectPythonPolicy(const std::string& projectDir, const std::string& path) {
  (void)projectDir;
  (void)path;
  return PythonPolicy{};
}

Result<std::string> PythonPolicyReason(const std::string& projectDir, const std::string& path) {
  Result<PythonPolicy> policy = InspectPythonPolicy(projectDir, path);
  if (!policy.ok()) return policy.error();
  return policy->Reason;
}

}  // namespace vestak::alter
