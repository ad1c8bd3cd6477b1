/*
 * Runs the JavaScript, Shell and Python inspectors on each swatch path in turn and writes what
 * they report as warning lines to one writer.
 */
#include "internal/inspect/policy_warnings.hpp"

#include <set>

#include "internal/inspect/policy.hpp"

namespace vestak::inspect {

Error WarnAboutPolicies(const std::string& projectDir, const std::vector<std::string>& paths,
                        platform::Writer& warnings) {
  std::set<std::string> javaScriptReasons;
  std::set<std::string> pythonWarnings;
  // An inspector gives an empty policy for a path it does not handle, so all three can be asked
  // about any path.
  for (const std::string& path : paths) {
    Result<JavaScriptPolicy> js = InspectJavaScriptPolicy(projectDir, path);
    if (!js.ok()) return js.error();
    // Several swatches can meet the same file and give the same reason; insert reports true just
    // for the first.
    if (js->AdoptionRequired && javaScriptReasons.insert(js->Reason).second) {
      (void)warnings.Write("warning: " + js->Reason + "\n");
    }
    Result<ShellPolicy> shell = InspectShellPolicy(projectDir, path);
    if (!shell.ok()) return shell.error();
    if (shell->AdoptionRequired) (void)warnings.Write("warning: " + shell->Reason + "\n");
    Result<PythonPolicy> python = InspectPythonPolicy(projectDir, path);
    if (!python.ok()) return python.error();
    for (const std::string& warning : python->Warnings) {
      if (pythonWarnings.insert(warning).second) (void)warnings.Write("warning: " + warning + "\n");
    }
  }
  return Error();
}

}  // namespace vestak::inspect
