/*
 * Answers a policy query with a default-constructed policy, whatever directory and path are given.
 */
#include "internal/alter/policy_inspect.hpp"

namespace vestak::alter {

Result<ShellPolicy> InspectShellPolicy(const std::string& projectDir, const std::string& path) {
  (void)projectDir;
  (void)path;
  return ShellPolicy{};
}

}  // namespace vestak::alter
