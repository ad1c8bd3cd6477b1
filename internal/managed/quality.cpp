/*
 * Builds the script text of one core recipe and puts it in place of that recipe's placeholder in a
 * template. The registry is validated first, then the enabled contributors are sorted by
 * capability name, and the body grows in a fixed order: preflights, lint checks, one subshell per
 * contributor, project hook. Each call fills a single operation, so a template with several
 * placeholders takes one call for each. Script text comes from embedded contributions, and the
 * first one that cannot be read ends the rendering with its error.
 */
#include "internal/managed/quality.hpp"

#include <algorithm>

#include "internal/managed/selection.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::managed {

namespace {



// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}


// The part that all placeholders of one operation share, "[[VESTAK_MANAGED_BUILD_" for build. The
// final check in renderManagedQuality searches for it to find leftovers.
std::string placeholderPrefix(std::string_view operation) { return "[[VESTAK_MANAGED_" + upper(operation) + "_"; }

// Lint needs two more tools than the other operations, for which the tools placeholder becomes
// empty. The helper goes in last, so its own text is not searched for the two earlier
// placeholders.
Result<std::string> pythonPreflight(std::string_view operation) {
  Result<std::string> text = managedContribution("build", "python-preflight");
  if (!text.ok()) return text.error();
  Result<std::string> helper = swatch::Content("quality/python-preflight.py");
  if (!helper.ok()) return helper.error();
  std::string out = platform::ReplaceAll(*text, "[[VESTAK_PYTHON_TOOLS]]", operation == "lint" ? "ruff basedpyright" : "");
  out = platform::ReplaceAll(out, "[[VESTAK_PYTHON_OPERATION]]", operation);
  return platform::ReplaceAll(out, "[[VESTAK_PYTHON_HELPER]]", platform::Trim(*helper));
}

// Only lint adds tools here; for other operations the placeholder is replaced by nothing.
Result<std::string> rustPreflight(std::string_view operation) {
  Result<std::string> text = managedContribution("build", "rust-preflight");
  if (!text.ok()) return text.error();
  return platform::ReplaceAll(*text, "[[VESTAK_RUST_TOOLS]]",
                    operation == "lint" ? "rustfmt cargo-fmt cargo-clippy clippy-driver cargo-audit" : "");
}

// Builds the tool list and the two switches from the configuration, not from the registry. With
// Shell alone the list is "git mktemp rm grep shellcheck shfmt" and the JavaScript switch is
// "false".
Result<std::string> sourcePreflight(const config::Config* cfg) {
  Result<std::string> text = managedContribution("lint", "source-preflight");
  if (!text.ok()) return text.error();
  bool js = config::JavaScriptEnabled(cfg), sh = config::ShellEnabled(cfg);
  std::string tools = "git mktemp rm grep";
  if (js) tools += " node oxlint prettier";
  if (sh) tools += " shellcheck shfmt";
  // One pass: a replacement never feeds another.
  const std::pair<std::string_view, std::string> repl[] = {{"[[VESTAK_SOURCE_TOOLS]]", tools},
                                                           {"[[VESTAK_JAVASCRIPT_ENABLED]]", js ? "true" : "false"},
                                                           {"[[VESTAK_SHELL_ENABLED]]", sh ? "true" : "false"}};
  std::string out;
  const std::string& in = *text;
  for (size_t i = 0; i < in.size();) {
    bool done = false;
    for (const auto& [from, to] : repl) {
      // Near the end of the text compare sees fewer characters and simply does not match, so no
      // length check is needed.
      if (in.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
        done = true;
        break;
      }
    }
    // Without a match one character is copied, so each round of the loop advances.
    if (!done) out += in[i++];
  }
  return out;
}

}  // namespace

std::string managedQualityPlaceholder(std::string_view operation) {
  return placeholderPrefix(operation) + (operation == "setup" ? "COMMAND]]" : "BODY]]");
}

std::string indentManagedQualityBody(std::string_view body) {
  if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  std::string out;
  bool first = true;
  for (std::string_view line : platform::Split(body, '\n')) {
    if (!first) out += "\n";
    // The first line gets no indent because the placeholder already stands indented in the
    // template. Empty lines stay empty, so no trailing spaces arise.
    if (!first && !line.empty()) out += "    ";
    out += line;
    first = false;
  }
  return out;
}

Result<std::string> renderManagedQuality(const config::Config* cfg, const std::string& tmpl,
                                         const std::vector<managedRegistryEntry>& registry,
                                         std::string_view operation) {
  const std::string op(operation);
  if (!cfg) return Error::New("managed " + op + " requires a config");
  // This also reads the script of each named contribution, so a missing one fails here even when
  // its capability is off.
  if (Error err = validateManagedRegistry(registry)) return err;
  const std::string placeholder = managedQualityPlaceholder(operation);
  // Exactly one occurrence is required, which is why the later find needs no check for npos.
  if (platform::CountOf(tmpl, placeholder) != 1) {
    return Error::New("managed core template must contain one " + op + " body placeholder");
  }
  // These pointers refer to elements of registry, which must stay unchanged until the body is
  // built.
  std::vector<const managedRegistryEntry*> contributors;
  for (const managedRegistryEntry& e : registry) {
    if (managedRecipeBody(operation, e).empty()) continue;
    auto [declared, enabled] = managedCapabilityState(cfg, e.Capability);
    if (declared && enabled) contributors.push_back(&e);
  }
  // Names decide the order, not registry positions or enum values: go, javascript, python, rust,
  // shell. Validation allows one contribution per capability and operation, so there are no ties.
  std::sort(contributors.begin(), contributors.end(), [](const auto* a, const auto* b) {
    return canonicalName(a->Capability) < canonicalName(b->Capability);
  });

  std::string body;
  // The shebang makes Just run the setup body as one script; without contributors the body is a
  // single plain command and needs none.
  if (operation == "setup" && !contributors.empty()) body += "#!/usr/bin/env bash\nset -euo pipefail\n";
  // The preflights of all contributors come before the first contribution, so missing tools are
  // noticed before any of the work starts.
  for (const managedRegistryEntry* e : contributors) {
    Result<std::string> pre = std::string();
    if (e->Capability == managedCapability::Python) pre = pythonPreflight(operation);
    if (e->Capability == managedCapability::Rust) pre = rustPreflight(operation);
    if (!pre.ok()) return pre.error();
    body += *pre;
  }
  if (operation == "lint") {
    if (config::JavaScriptEnabled(cfg) || config::ShellEnabled(cfg)) {
      Result<std::string> source = sourcePreflight(cfg);
      if (!source.ok()) return source.error();
      body += *source;
    }
    // Lint has this check in each configuration, which is why it gets no "recipes are enabled"
    // line below.
    Result<std::string> workflows = managedContribution("lint", "workflows");
    if (!workflows.ok()) return workflows.error();
    body += *workflows + "check_workflows\n";
  }
  for (const managedRegistryEntry* e : contributors) {
    Result<std::string> own = managedContribution(operation, managedRecipeBody(operation, *e));
    if (!own.ok()) return own.error();
    // The subshell keeps directory changes and variables of one contribution away from the next.
    body += "(\n" + *own + ")\n";
  }
  if (contributors.empty() && operation != "lint") {
    // The @ stops Just from printing the command before it runs.
    if (operation == "setup") body += "@";
    body += "echo \"No " + op + " recipes are enabled.\"\n";
  }
  if (operation != "setup") {
    Result<std::string> project = managedContribution(operation, "project");
    if (!project.ok()) return project.error();
    std::string hook = platform::ReplaceAll(*project, "[[VESTAK_OPERATION]]", operation);
    // The placeholder is matched together with the space before it, so operations other than lint
    // leave no trailing space.
    hook = platform::ReplaceAll(hook, " [[VESTAK_ARGUMENTS]]", operation == "lint" ? " \"${mode}\"" : "");
    body += hook;
  }
  std::string out = tmpl;
  size_t at = out.find(placeholder);
  out.replace(at, placeholder.size(), indentManagedQualityBody(body));
  // Catches a second placeholder of the same operation with another ending; those of other
  // operations pass, since their own calls fill them.
  if (out.find(placeholderPrefix(operation)) != std::string::npos) {
    return Error::New("managed core template contains an unresolved " + op + " placeholder");
  }
  return out;
}

}  // namespace vestak::managed
