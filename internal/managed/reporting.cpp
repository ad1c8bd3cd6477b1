/*
 * Turns the file rows of a run into advice for the user: edits for preserved root and client
 * files, optional notes, and warnings about servers switched off. The rows are sorted by category
 * and reason, and the preserved files are read again from the project to see what they lack. When
 * a file cannot be read or judged with certainty, the advice asks for a check by hand instead of
 * proposing an edit. The collecting functions only return texts; the append functions at the end
 * write them into the report and skip guidance that is already there. Warnings have no such check.
 */
#include "internal/managed/reporting.hpp"

#include <algorithm>

#include "internal/files/safe_read.hpp"
#include "internal/managed/inspection.hpp"
#include "internal/managed/mcp_files.hpp"
#include "internal/managed/nix_inspection.hpp"
#include "internal/platform/text.hpp"

namespace vestak::managed {

namespace {

// Wraps the single definition in a list, because the renderers take a list, and so gets a snippet
// that holds just this entry. A provider other than the three named ones is rendered as Pi, so
// callers must pass a known provider.
std::string renderOne(std::string_view provider, const managedMCPNamedDefinition& def) {
  std::vector<managedMCPNamedDefinition> one = {def};
  if (provider == "claude") return renderManagedMCPClaude(one);
  if (provider == "codex") return renderManagedMCPCodex(one);
  if (provider == "opencode") return renderManagedMCPOpenCode(one);
  return renderManagedMCPPi(one);
}

// The first line of a step, naming the entry in the notation of its file: `mcp.x` for
// opencode.json, a `[mcp_servers.x]` table for Codex and `mcpServers.x` for the other client
// files.
std::string heading(const std::string& path, const std::string& name) {
  if (path == "opencode.json") return "Add Vestak's `mcp." + name + "` starter entry to the preserved `opencode.json`.";
  if (path == ".codex/config.toml") {
    return "Add Vestak's `[mcp_servers." + managedMCPTOMLKey(name) +
           "]` starter table to the preserved `.codex/config.toml`.";
  }
  return "Add Vestak's `mcpServers." + name + "` starter entry to the preserved `" + path + "`.";
}

// True only for the row where .envrc was kept because it already existed. The reason is compared
// as text with the stage's own word for it, so a file preserved for another reason does not count.
bool hasEnvrcPreserved(const output::Document& doc) {
  return std::any_of(doc.Items.begin(), doc.Items.end(), [](const output::Item& item) {
    return item.Domain == "Files" && item.Name == ".envrc" && item.Outcome == output::Outcome::Preserved &&
           item.Reason == stage::word(stage::NamedReason::FirstFitExists);
  });
}

// A row of `path` with category "no change" or "would remove".
bool removedOrAbsent(const std::vector<managedResult>& rows, const std::string& path) {
  // No change counts as well as removal, so the warning also appears on a run that has nothing
  // left to remove. The callers ask only after they have seen that the server is set to false.
  return std::any_of(rows.begin(), rows.end(), [&](const managedResult& r) {
    return r.Path == path &&
           (r.Category == stage::SwatchCategory::NoChange || r.Category == stage::SwatchCategory::WouldRemove);
  });
}

}  // namespace

// The separator is put before each path but the first, so {"a", "b"} gives `a`, `b` and an empty
// list gives an empty string.
std::string managedPathList(const std::vector<std::string>& paths) {
  std::string out;
  for (size_t i = 0; i < paths.size(); ++i) out += (i ? ", `" : "`") + paths[i] + "`";
  return out;
}

// Gives one step for each enabled server that the preserved file lacks, in the order of the
// definitions. The result is empty when the path belongs to no provider, when no server is
// enabled, or when each one is already listed.
std::vector<std::string> managedMCPAdoptionGuidance(const config::Config* cfg, const std::string& path,
                                                    const std::vector<managedMCPServerDefinition>& servers,
                                                    const std::string& projectRoot) {
  std::string provider = managedMCPProviderForPath(path);
  if (provider.empty()) return {};
  std::vector<managedMCPNamedDefinition> enabled = enabledManagedMCPDefinitions(cfg, provider, servers);
  if (enabled.empty()) return {};
  files::inspectedFile read = files::readInspectedFile(projectRoot, path);
  managedClientInspection client;
  // The content is inspected only after a successful read; otherwise `client` stays empty and the
  // read's own reason is reported below.
  if (read.reason.empty()) client = inspectManagedClient(read.content, path);
  std::string reason = read.reason.empty() ? client.reason : read.reason;
  // With any doubt about the file there is no telling which entries are missing, so a single
  // request to verify replaces the steps for the separate servers.
  if (!reason.empty()) {
    return {"Verify the enabled MCP server entries in `" + path + "`: " + reason +
            ". Preserve existing and disabled entries."};
  }
  std::vector<std::string> out;
  for (const managedMCPNamedDefinition& def : enabled) {
    // The name alone decides. An entry the user has disabled is still present, and no step offers
    // to add it again.
    if (client.servers.count(def.Name)) continue;
    std::string text = heading(path, def.Name) + "\nLocation: `" + std::string(managedClientCollectionKey(path)) +
                       "`. Merge only the missing entry shown below.\n" +
                       "Preserve unrelated and disabled entries. Do not replace the complete file.\n";
    std::string rendered = renderOne(provider, def);
    // Without this the split would give an empty last line, which would appear in the step as a
    // row of four spaces.
    if (!rendered.empty() && rendered.back() == '\n') rendered.pop_back();
    // Indenting by four spaces makes the snippet a Markdown code block and sets it apart from the
    // sentences around it.
    for (std::string_view line : platform::Split(rendered, '\n')) text += "    " + std::string(line) + "\n";
    text += "Check: run `vestak baste` again, then restart the client from the development shell with normal approvals.";
    out.push_back(std::move(text));
  }
  return out;
}

// Inspects the content of a preserved justfile or flake.nix and proposes only the edits it still
// needs. Another path gives no guidance, and a file that cannot be read gives one request to
// verify it.
std::vector<std::string> managedRootGuidance(const config::Config* cfg, const std::string& projectRoot,
                                             const std::string& path) {
  if (path != "justfile" && path != "flake.nix") return {};
  files::inspectedFile read = files::readInspectedFile(projectRoot, path);
  if (!read.reason.empty()) {
    return {"Verify Vestak's loader setup in `" + path + "`: " + read.reason + ". Vestak left the file untouched."};
  }
  if (path == "justfile") {
    managedSetupInspection just = inspectManagedJust(read.content);
    if (just.state == managedSetupState::NeedsVerification) {
      return {"Verify `import 'just/loader.just'` in `justfile`: " + just.cause + "."};
    }
    if (just.state == managedSetupState::Missing) return {"Add `import 'just/loader.just'` to the preserved `justfile`."};
    return {};
  }
  managedNixInspection nix = inspectManagedNix(read.content);
  // Ties the outcome of one inspection to the edit that would complete it, so that the loop below
  // can treat the parts of the flake alike.
  struct check {
    std::string name;
    managedSetupInspection result;
    std::string edit;
  };
  // The wording of the cause selects the edit. "no packages attribute" means a whole attribute
  // must be added, otherwise the import is appended to the list that exists; "literal custom hook"
  // means the loader goes in front of the user's text. These strings must match those of the
  // inspection exactly, or the other edit is chosen.
  std::vector<check> checks = {
      {"package loader", nix.packages,
       nix.packages.cause == "no packages attribute"
           ? "Add `packages = import ./nix/loader.nix { inherit pkgs; };` to the development shell in `flake.nix`. "
             "Use the same overridden `pkgs` for both loaders."
           : "Append `++ import ./nix/loader.nix { inherit pkgs; }` to the existing package list in `flake.nix`."},
      {"core hook", nix.hook,
       nix.hook.cause == "literal custom hook"
           ? "Prepend `(import ./nix/hooks.nix { inherit pkgs; }) + \"\\n\" +` to the existing `shellHook` "
             "expression in `flake.nix`. Use the same overridden `pkgs` for both loaders and keep custom hooks last."
           : "Add `shellHook = import ./nix/hooks.nix { inherit pkgs; };` to the development shell in `flake.nix`."},
  };
  // The two outputs below are looked for only when the configuration enables their feature, so a
  // flake without them draws no advice in other projects.
  if (config::EbitengineAndroidEnabled(cfg)) {
    checks.push_back({"android output", nix.android,
                      "Add `android = import ./nix/shells/go-ebitengine-android.nix { inherit pkgs; };` to the "
                      "x86_64-linux devShells set in `flake.nix`. Review SDK licence consent before shell entry."});
  }
  if (config::BlenderEnabled(cfg)) {
    checks.push_back({"blender-agent-bridge-extension output", nix.blender,
                      "Add `blender-agent-bridge-extension = (import ./nix/lib/blender.nix { inherit pkgs; }).extension;` "
                      "to the per-system packages in `flake.nix`. Guard the set with `pkgs.lib.optionalAttrs "
                      "(builtins.pathExists ./nix/lib/blender.nix)`. Install the ZIP separately after approval."});
  }
  std::vector<std::string> texts;
  std::string doubts;
  for (const check& c : checks) {
    // A missing part becomes a step of its own, a doubtful one is collected for the shared
    // request, and any other state adds nothing. One flake can therefore give both kinds.
    if (c.result.state == managedSetupState::Missing) texts.push_back(c.edit);
    if (c.result.state == managedSetupState::NeedsVerification) {
      // Doubts are joined as name and cause, for example "package loader: x; core hook: y", and
      // end up in one step after the separate edits.
      doubts += (doubts.empty() ? "" : "; ") + c.name + ": " + c.result.cause;
    }
  }
  if (!doubts.empty()) {
    texts.push_back("Verify `flake.nix` (" + doubts +
                    "). Use the same overridden `pkgs` for both loaders and keep custom hooks last. Syntax inspection "
                    "does not establish runtime compatibility.");
  }
  return texts;
}

// Makes one pass over the rows to collect guidance and new Nix files, then adds the notes and
// warnings that depend on the whole run. The server definitions are a parameter, so a caller can
// use other ones than the fixed registry.
managedReportAdditions managedReportingFromMCPRegistry(const config::Config* cfg,
                                                       const std::vector<managedResult>& rows,
                                                       const std::string& projectRoot, const output::Document& doc,
                                                       const std::vector<managedMCPServerDefinition>& servers) {
  managedReportAdditions out;
  std::vector<std::string> newNix;
  for (const managedResult& r : rows) {
    // Only files that would be newly copied matter, as Git may not track them yet; overwritten
    // ones are left out. Patches are included by directory because their names do not end in .nix.
    if (r.Category == stage::SwatchCategory::WouldCopy &&
        (r.Path.ends_with(".nix") || r.Path.starts_with("nix/patches/"))) {
      // Kept until the loop ends, so that one note can name all the new files.
      newNix.push_back(r.Path);
    } else if (r.Category == stage::SwatchCategory::Skipped && r.Reason.is(stage::NamedReason::ExistingRootPreserved)) {
      std::vector<std::string> texts = managedRootGuidance(cfg, projectRoot, r.Path);
      out.guidance.insert(out.guidance.end(), texts.begin(), texts.end());
    } else if (r.Category == stage::SwatchCategory::Skipped && r.Reason.is(stage::NamedReason::ExistingSharedPreserved)) {
      std::vector<std::string> texts = managedMCPAdoptionGuidance(cfg, r.Path, servers, projectRoot);
      out.guidance.insert(out.guidance.end(), texts.begin(), texts.end());
    }
  }
  if (config::EbitengineEnabled(cfg) && hasEnvrcPreserved(doc)) {
    out.notes.push_back(
        "Optional: review `.envrc` watches for `nix/lib`, `nix/shells`, and their `*.nix` files before normal direnv "
        "approval. Vestak never grants trust.");
  }
  if (!newNix.empty()) {
    // Sorting makes the note the same whatever the order of the rows.
    std::sort(newNix.begin(), newNix.end());
    out.notes.push_back(
        "Optional: review and add new Nix files to Git before using the development shell, because Nix flakes "
        "exclude untracked files: " +
        managedPathList(newNix) + ". Keep normal shell, direnv, SDK, extension, and client approvals.");
  }
  // A null configuration gives an empty optional. The conditional yields a temporary copy, and the
  // const reference keeps it alive to the end of the function.
  const std::optional<config::MCPSettings>& mcp = cfg ? cfg->MCP : std::nullopt;
  if (mcp && mcp->Playwright == false && removedOrAbsent(rows, "nix/playwright.nix")) {
    out.warnings.push_back(
        "mcp.playwright is false, so Vestak removes `nix/playwright.nix` but preserves MCP client settings. Disable "
        "or remove their Playwright servers to avoid a missing `playwright-mcp` executable");
  }
  // An unset option does not compare equal to false, so leaving out mcp.blender draws no warning;
  // only an explicit false does.
  if (mcp && mcp->Blender == false && removedOrAbsent(rows, "nix/blender.nix")) {
    out.warnings.push_back(
        "mcp.blender is false, so Vestak removes the owned Blender fragment, helper, and patch but preserves MCP "
        "client settings. Disable or remove their blender-agent-bridge servers to avoid a missing `blender-bridge` "
        "executable");
  }
  return out;
}

managedReportAdditions managedReporting(const config::Config* cfg, const std::vector<managedResult>& rows,
                                        const std::string& projectRoot, const output::Document& doc) {
  return managedReportingFromMCPRegistry(cfg, rows, projectRoot, doc, fixedManagedMCPRegistry());
}

namespace {

// Appends "warning: <message>\n" to the plain text and a warning notice.
void appendManagedNotice(stage::ExecuteResult& result, const std::string& message) {
  result.PlainText += "warning: " + message + "\n";
  // Notices are not compared with earlier ones, so a second call for the same rows adds the
  // warning again, unlike guidance.
  result.Report.Notices.push_back(output::Notice{"warning", message});
}

bool hasGuidance(const stage::ExecuteResult& result, const std::string& text) {
  return std::any_of(result.Report.Guidance.begin(), result.Report.Guidance.end(),
                     [&](const output::Guidance& g) { return g.Text == text; });
}

}  // namespace

// Collects all additions from the report as it stands, then writes them in a fixed order:
// warnings, ordinary steps, optional notes. The plain text grows in that same order.
void appendManagedReporting(stage::ExecuteResult& result, const config::Config* cfg,
                            const std::vector<stage::SwatchResult>& rows, const std::string& projectRoot) {
  managedReportAdditions add = managedReporting(cfg, rows, projectRoot, result.Report);
  for (const std::string& warning : add.warnings) appendManagedNotice(result, warning);
  appendManagedGuidance(result, add.guidance);
  for (const std::string& note : add.notes) {
    // The comparison uses the text without its newline, because that is how the report holds it;
    // the newline is only for the appended output.
    if (!hasGuidance(result, note)) stage::appendGuidance(result, note + "\n", output::GuidanceKind::Adoption);
  }
}

void appendManagedGuidance(stage::ExecuteResult& result, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    // The check runs against the growing report, so a text repeated within the same list is also
    // added just once.
    if (text.empty() || hasGuidance(result, text)) continue;
    stage::appendGuidance(result, text + "\n", output::GuidanceKind::Step);
  }
}


}  // namespace vestak::managed
