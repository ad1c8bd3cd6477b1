/*
 * Renders single recipe bodies from short YAML configurations and looks for known fragments of the
 * script text. A tiny template with one indented placeholder stands in for the core recipes, while
 * registry and contributions are the real ones. The tests therefore also depend on phrases inside
 * the contribution scripts, and rewording those scripts can break them. Order, tool lists,
 * indentation and refusals are each checked on their own.
 */
#include <gtest/gtest.h>

#include "internal/managed/quality.hpp"
#include "internal/managed/test_config.hpp"

namespace vestak::managed {
namespace {

using testing::loadConfig;

// The placeholder is indented by four spaces as in a real recipe, so later lines line up with the
// first. A failed rendering is recorded and gives "", which lets the caller's own checks run.
std::string body(const std::string& yaml, const std::string& operation) {
  config::Config cfg = loadConfig(yaml);
  const std::string tmpl = "x:\n    " + managedQualityPlaceholder(operation) + "\n";
  Result<std::string> out = renderManagedQuality(&cfg, tmpl, fixedManagedRegistry(), operation);
  EXPECT_TRUE(out.ok()) << out.error().Message();
  return out.ok() ? *out : "";
}

// Reads one script as stored, without indentation or placeholder replacement.
std::string contribution(const std::string& operation, const std::string& name) {
  Result<std::string> text = managedContribution(operation, name);
  EXPECT_TRUE(text.ok()) << name;
  return text.ok() ? *text : "";
}

TEST(ManagedQuality, NothingEnabledLeavesTheEchoLinesTheWorkflowCheckAndTheProjectHook) {
  std::string setup = body("{}\n", "setup");
  // Setup is compared as a whole because it has neither a project hook nor a fixed check: the one
  // command is all there is.
  EXPECT_EQ(setup, "x:\n    @echo \"No setup recipes are enabled.\"\n");
  std::string build = body("{}\n", "build");
  EXPECT_EQ(build.rfind("x:\n    echo \"No build recipes are enabled.\"\n", 0), 0u) << build;
  // The hook is called without an argument here, whereas lint passes the mode to it.
  EXPECT_NE(build.find("    bash \"${project_script}\"\n"), std::string::npos) << build;
  std::string lint = body("{}\n", "lint");
  EXPECT_EQ(lint.find("No lint recipes"), std::string::npos);
  EXPECT_NE(lint.find("    check_workflows\n"), std::string::npos) << lint;
  EXPECT_NE(lint.find("    bash \"${project_script}\" \"${mode}\"\n"), std::string::npos) << lint;
  // The source preflight is added only when JavaScript or Shell is enabled.
  EXPECT_EQ(lint.find("source_regular"), std::string::npos);
  EXPECT_EQ(lint.find("[[VESTAK_"), std::string::npos);
}

// All three preflights precede the workflow check, and after it the contributions follow by name,
// from go to shell, with the project script last.
TEST(ManagedQuality, ContributionsComeInCapabilityOrderAfterThePreflights) {
  const std::string all = "languages:\n  go: true\n  rust: true\n  python: true\n  shell: true\n  javascript: true\n";
  std::string lint = body(all, "lint");
  std::vector<std::string> order = {"# Python: check the tools", "# Rust: check the workspace", "# Sources: collect",
                                    "check_workflows() {",       "# Go: module tidiness",        "# JavaScript: format",
                                    "# Python: format and lint", "# Rust: formatting",          "# Shell: format",
                                    "# The project's own script"};
  size_t at = 0;
  for (const std::string& mark : order) {
    // Each search starts where the previous mark was found, so the loop proves the order and not
    // just the presence of the marks.
    size_t found = lint.find(mark, at);
    ASSERT_NE(found, std::string::npos) << mark;
    at = found;
  }
  EXPECT_NE(lint.find("for python_tool in vestak-python uv ruff basedpyright; do"), std::string::npos);
  EXPECT_NE(lint.find("for rust_tool in cargo rustc rustfmt cargo-fmt cargo-clippy clippy-driver cargo-audit; do"),
            std::string::npos);
  // Each contribution stands in its own subshell.
  EXPECT_NE(lint.find("    (\n    # Go: module tidiness"), std::string::npos);
  std::string build = body(all, "build");
  // Outside lint the tool placeholder becomes empty, and the space before it remains ahead of the
  // semicolon.
  EXPECT_NE(build.find("for python_tool in vestak-python uv ; do"), std::string::npos);
  EXPECT_NE(build.find("python_operation=\"build\""), std::string::npos);
  EXPECT_EQ(build.find("[[VESTAK_PYTHON_HELPER]]"), std::string::npos);
  // This line comes from the Python helper, so it shows that the helper's text really took the
  // placeholder's place.
  EXPECT_NE(build.find("def main():"), std::string::npos);
}

TEST(ManagedQuality, SetupTakesShebangPythonPreflightAndOnlyEnabledCapabilities) {
  std::string setup = body("languages:\n  python: true\n", "setup");
  // The position 0 ties the shebang to the first line of the recipe, where Just expects it.
  EXPECT_EQ(setup.rfind("x:\n    #!/usr/bin/env bash\n    set -euo pipefail\n    # Python: check the tools", 0), 0u)
      << setup;
  EXPECT_NE(setup.find("python_operation=\"setup\""), std::string::npos);
  EXPECT_NE(setup.find("for python_tool in vestak-python uv ; do"), std::string::npos);
  EXPECT_NE(setup.find("uv sync --frozen"), std::string::npos);
  // FFmpeg is declared, but Go is off, so its setup is not used.
  std::string off = body("languages:\n  go:\n    enabled: false\n  python: false\n", "setup");
  // Both capabilities are declared but off, and the result equals that of an empty configuration.
  EXPECT_EQ(off, "x:\n    @echo \"No setup recipes are enabled.\"\n");
}

TEST(ManagedQuality, ShellWithoutJavaScriptSelectsOnlyShellSources) {
  // Shell alone is enough to bring in the source preflight, with the JavaScript tools left out.
  std::string lint = body("languages:\n  shell: true\n", "lint");
  EXPECT_NE(lint.find("for source_tool in git mktemp rm grep shellcheck shfmt; do"), std::string::npos) << lint;
  EXPECT_NE(lint.find("source_javascript=\"false\""), std::string::npos);
  EXPECT_NE(lint.find("source_shell=\"true\""), std::string::npos);
}

TEST(ManagedQuality, IndentationKeepsEmptyLinesEmptyAndDropsOneFinalLineFeed) {
  // One of the two final line feeds is dropped, leaving the lines "a", "", "b" and "". Only b is
  // indented, and the last empty line gives the remaining line feed.
  EXPECT_EQ(indentManagedQualityBody("a\n\nb\n\n"), "a\n\n    b\n");
  // Existing indentation is kept, so two spaces become six.
  EXPECT_EQ(indentManagedQualityBody("a\n  b\n"), "a\n      b");
  EXPECT_EQ(indentManagedQualityBody(""), "");
  // The closing parenthesis follows the contribution's own final LF.
  std::string script = contribution("test", "test-go");
  // If the line feed were missing, the parenthesis would join the script's last line.
  ASSERT_EQ(script.back(), '\n');
}

TEST(ManagedQuality, TemplateRefusals) {
  // A default configuration will do, since these refusals depend on the template and not on what
  // is enabled.
  config::Config cfg;
  auto render = [&](const std::string& tmpl, const std::string& op) {
    return renderManagedQuality(&cfg, tmpl, fixedManagedRegistry(), op);
  };
  // Two placeholders are refused just like none, which the next case covers.
  EXPECT_EQ(render("[[VESTAK_MANAGED_BUILD_BODY]]\n[[VESTAK_MANAGED_BUILD_BODY]]\n", "build").error().Message(),
            "managed core template must contain one build body placeholder");
  EXPECT_EQ(render("nothing\n", "setup").error().Message(), "managed core template must contain one setup body placeholder");
  // The single BODY placeholder passes the count, so this error comes only after the body was
  // inserted.
  EXPECT_EQ(render("[[VESTAK_MANAGED_TEST_BODY]]\n[[VESTAK_MANAGED_TEST_OTHER]]\n", "test").error().Message(),
            "managed core template contains an unresolved test placeholder");
  // The empty template would be refused as well; the message shows that the null check comes
  // first.
  EXPECT_EQ(renderManagedQuality(nullptr, "", fixedManagedRegistry(), "lint").error().Message(),
            "managed lint requires a config");
}

}  // namespace
}  // namespace vestak::managed
