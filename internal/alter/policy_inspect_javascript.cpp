/*
 * Returns a default policy for every path: empty reason, both flags false.
 */
#include "internal/alter/policy_inspect.hpp"

namespace vestak::alter {

Result<JavaScriptPolicy> InspectJavaScriptPolicy(const std::string& projectDir, const std::string& path) {
  (void)projectDir;
  (void)path;
  return JavaScriptPolicy{};
}

}  // namespace vestak::alter
