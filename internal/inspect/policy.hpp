#pragma once
// The language-policy inspectors: whether an existing JavaScript, Python
// or Shell policy, in the project or in a directory above it, stands in
// the way of a swatch. They only read. The alteration run prints their
// warnings, the swatch stage skips what they preserve, and `measure`
// reports the files' health with them.

#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::inspect {

/// The outcome of a JavaScript or Shell inspection. A non-empty reason
/// means the swatch is not written (preserved or manual adoption
/// required); `Present` tells that the swatch's own file (for Shell: a
/// governing file) was found.
struct JavaScriptPolicy {
  std::string Reason;
  bool AdoptionRequired = false;
  bool Present = false;
};

/// The Shell inspection has the same shape.
using ShellPolicy = JavaScriptPolicy;

/// The Python inspection: a reason and whether adoption is required, and
/// what the search passed over (a directory below the project it could
/// not read, a file above the project that is not a regular file), one
/// sentence each for a "warning: " line.
struct PythonPolicy {
  std::string Reason;
  bool AdoptionRequired = false;
  std::vector<std::string> Warnings;
};

/// `.oxlintrc.json`, `.prettierrc.json`, `.prettierignore`; any other path
/// gives an empty policy without touching the disk. Everything met on
/// disk is an outcome; the only error is a directory that cannot be made
/// absolute.
Result<JavaScriptPolicy> InspectJavaScriptPolicy(const std::string& projectDir, const std::string& path);

/// `ruff.toml`, `pyrightconfig.json`; any other path gives an empty reason.
/// A tree that cannot be read safely is an error, but for the warnings
/// above.
Result<PythonPolicy> InspectPythonPolicy(const std::string& projectDir, const std::string& path);
/// The reason alone.
Result<std::string> PythonPolicyReason(const std::string& projectDir, const std::string& path);

/// `.shellcheckrc`, `.editorconfig`; any other path gives an empty result.
Result<ShellPolicy> InspectShellPolicy(const std::string& projectDir, const std::string& path);

/// What package metadata says about policies: a Prettier configuration
/// (key `prettier`), an ESLint one (key `eslintConfig`).
struct packagePolicy {
  bool prettier = false;
  bool eslint = false;
};

/// Reads `package.json` (strict JSON, one object) or `package.yaml` (one
/// YAML mapping with text keys).
Result<packagePolicy> javaScriptPackagePolicy(std::string_view name, std::string_view bytes);

}  // namespace vestak::inspect
