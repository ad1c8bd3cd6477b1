#pragma once
// The language-policy inspectors: whether an existing JavaScript, Python
// or Shell policy stands in the way of a swatch. They only read.

#include <string>

#include "internal/platform/error.hpp"

namespace vestak::alter {

/// The outcome of a policy inspection. A non-empty reason means the
/// swatch is not written (preserved or manual adoption required).
struct JavaScriptPolicy {
  std::string Reason;
  bool AdoptionRequired = false;
  bool Present = false;
};

/// The Shell inspection has the same shape.
using ShellPolicy = JavaScriptPolicy;

/// The Python inspection: a reason and whether adoption is required.
struct PythonPolicy {
  std::string Reason;
  bool AdoptionRequired = false;
};

/// `.oxlintrc.json`, `.prettierrc.json`, `.prettierignore`; any other path
/// gives an empty policy.
Result<JavaScriptPolicy> InspectJavaScriptPolicy(const std::string& projectDir, const std::string& path);

/// `ruff.toml`, `pyrightconfig.json`; any other path gives an empty reason.
Result<PythonPolicy> InspectPythonPolicy(const std::string& projectDir, const std::string& path);
/// The reason alone.
Result<std::string> PythonPolicyReason(const std::string& projectDir, const std::string& path);

/// `.shellcheckrc`, `.editorconfig`; any other path gives an empty result.
Result<ShellPolicy> InspectShellPolicy(const std::string& projectDir, const std::string& path);

}  // namespace vestak::alter
