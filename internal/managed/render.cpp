/*
 * Turns enabled selections into the final text of their files, keyed by path. Control starts in
 * one of the two wrappers or directly in renderManagedFilesFromRegistriesWithContext, which
 * validates the configuration and both registries, orders the selections and then picks a renderer
 * by path. Most renderers follow one pattern: count a placeholder in the embedded template, refuse
 * unless it occurs exactly once, then replace it. Nothing is written to disk here, and the first
 * error ends the run without a partial result.
 */
#include "internal/managed/render.hpp"

#include <algorithm>

#include "internal/config/validate_pages.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/managed/mcp_files.hpp"
#include "internal/managed/quality.hpp"
#include "internal/managed/text.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::managed {

namespace {

using platform::Quote;


// Replaces the first occurrence and returns the text unchanged when there is none. That silence is
// why the callers count the placeholder beforehand.
std::string replaceOnce(std::string text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}


// Gives "go.nix" for "nix/go.nix", and the whole path when it has no slash.
std::string lastElement(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The guarded Nix import of `p`, on one line when it fits in 101 bytes.
std::string nixImport(const std::string& indent, const std::string& p, const std::string& fallback) {
  // The limit counts the indent and the fallback as well. With an indent of 4 and "[ ]" the fixed
  // parts take 73 bytes and the name appears twice: "javascript.nix" (14) gives 101 and stays on
  // one line, "go-ebitengine.nix" (17) gives 107 and is split.
  std::string one =
      indent + "(if builtins.pathExists ./" + p + " then import ./" + p + " { inherit pkgs; } else " + fallback + ")";
  if (one.size() <= 101) return one;
  return indent + "(\n" + indent + "  if builtins.pathExists ./" + p + " then\n" + indent + "    import ./" + p +
         " { inherit pkgs; }\n" + indent + "  else\n" + indent + "    " + fallback + "\n" + indent + ")";
}

std::string joinPath(const std::string& a, const std::string& b) { return files::cleanPath(a + "/" + b); }

}  // namespace

// Scans from the left and consumes a pair as a whole, so "{{{" becomes four braces for the pair
// plus the single one left over, five in total. A lone brace is copied as it is, and "}}" needs no
// change.
std::string escapeJustInterpolation(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "{{") == 0) {
      out += "{{{{";
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Builds the import lines from the registry, not from what is selected, so the text of a loader
// does not depend on which fragments are enabled. This works because an import is guarded, by
// pathExists in Nix and by "import?" in Just, and a fragment that is absent is skipped when the
// loader is read.
Result<std::string> renderManagedLoader(const std::string& loaderPath, const std::string& tmpl,
                                        const std::vector<managedRegistryEntry>& registry) {
  std::vector<std::string> lines;
  std::string placeholder;
  const std::string dir = dirPart(loaderPath);
  if (loaderPath == "nix/hooks.nix") {
    // The placeholder includes its leading spaces, because the lines that replace it bring their
    // own indent.
    placeholder = "  # VESTAK_MANAGED_IMPORTS";
    for (const managedRegistryEntry& e : registry) {
      if (e.NixKind != managedNixKind::Hook) continue;
      // Imports are relative to nix/hooks.nix, so "nix/hooks/go.nix" has to become "hooks/go.nix".
      std::string p = e.Path.starts_with("nix/") ? e.Path.substr(4) : e.Path;
      lines.push_back(nixImport("  ", p, "\"\""));
    }
    // Moves the core hook behind the others. The sort is stable, so the rest keep their registry
    // order.
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
      bool ca = a.find("./hooks/core.nix") != std::string::npos, cb = b.find("./hooks/core.nix") != std::string::npos;
      return !ca && cb;
    });
  } else {
    // Records that some other row lies in the loader's directory, even one that yields no import.
    // For a path that is not a known loader, this decides between the "unsupported" error and the
    // "no imports" error.
    bool shared = false;
    for (const managedRegistryEntry& e : registry) {
      if (e.Path == loaderPath || dirPart(e.Path) != dir) continue;
      shared = true;
      // Files under the other policies are left out of the imports even when they lie beside the
      // loader.
      bool owned = e.Policy == managedPolicy::Core || e.Policy == managedPolicy::CapabilityFragment;
      if (loaderPath == "nix/loader.nix") {
        if (owned && e.NixKind == managedNixKind::Plain) lines.push_back(nixImport("    ", lastElement(e.Path), "[ ]"));
      } else if (loaderPath == "just/loader.just") {
        if (owned) lines.push_back("import? " + Quote(lastElement(e.Path)));
      }
    }
    if (loaderPath == "nix/loader.nix") {
      placeholder = "    # VESTAK_MANAGED_IMPORTS";
    } else if (loaderPath == "just/loader.just") {
      placeholder = "[[VESTAK_MANAGED_IMPORTS]]";
    } else if (shared) {
      return Error::New("unsupported managed loader " + Quote(loaderPath));
    }
  }
  // This has to come before the count: an unknown loader with no neighbours gets here with an
  // empty placeholder, and there is nothing meaningful to count.
  if (lines.empty()) return Error::New("managed loader " + Quote(loaderPath) + " has no imports");
  if (platform::CountOf(tmpl, placeholder) != 1) {
    return Error::New("managed loader " + Quote(loaderPath) + " must contain one imports placeholder");
  }
  std::string joined;
  // No line feed follows the last import, since the template still has the one after its
  // placeholder.
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  return replaceOnce(tmpl, placeholder, joined);
}

// The setting has three states: on and off write an export line with "1" or "0", and unset takes
// the placeholder line out, which leaves CGO_ENABLED alone.
Result<std::string> renderManagedCGO(const config::Config* cfg, const std::string& tmpl) {
  constexpr std::string_view placeholder = "[[VESTAK_MANAGED_CGO]]";
  if (platform::CountOf(tmpl, placeholder) != 1) return Error::New("managed core template must contain one CGO placeholder");
  std::optional<bool> cgo = config::EffectiveGoCGO(cfg);
  if (cgo) return replaceOnce(tmpl, placeholder, std::string("export CGO_ENABLED := \"") + (*cgo ? "1" : "0") + "\"");
  std::string out = tmpl;
  size_t at = out.find(placeholder);
  // The comparison adds 1 when a line feed follows the placeholder, so no blank line stays behind.
  // At the end of the text it adds 0 and the erase stays in range. `at` is a valid position
  // because the count above was one.
  size_t len = placeholder.size() + (at + placeholder.size() < out.size() && out[at + placeholder.size()] == '\n');
  out.erase(at, len);
  return out;
}

// Unlike the core recipe, an unset value leaves an empty line here, because only the placeholder
// is replaced and its line feed stays.
Result<std::string> renderManagedGoHook(const config::Config* cfg, const std::string& tmpl) {
  constexpr std::string_view placeholder = "  # VESTAK_GO_CGO";
  if (platform::CountOf(tmpl, placeholder) != 1) return Error::New("managed Go hook template must contain one CGO placeholder");
  std::optional<bool> cgo = config::EffectiveGoCGO(cfg);
  return replaceOnce(tmpl, placeholder, cgo ? (*cgo ? "  export CGO_ENABLED=1" : "  export CGO_ENABLED=0") : "");
}

// A null configuration is accepted and gives the defaults, the static generator and the directory
// "pages".
Result<std::string> renderManagedPages(const config::Config* cfg, const std::string& tmpl) {
  if (cfg) {
    if (Error err = config::ValidatePages(*cfg)) return Error::Wrap("validating Pages preview: ", err);
  }
  const model::PagesSettings* pages = cfg && cfg->Pages ? &*cfg->Pages : nullptr;
  std::string generator = pages && pages->Generator ? *pages->Generator : "static";
  std::string d = pages && pages->Path ? *pages->Path : "pages";
  // `site` is the directory to serve. For hugo and jekyll it is a build directory below the
  // source, so path "docs" with jekyll gives "docs/_site"; otherwise it is the source directory
  // itself.
  std::string site, message;
  if (generator == "hugo") {
    site = joinPath(d, "public");
    message = "Error: preview requires built Pages output " + Quote(joinPath(site, "index.html")) +
              ". Run hugo --source " + Quote(d) + " first.";
  } else if (generator == "jekyll") {
    site = joinPath(d, "_site");
    message = "Error: preview requires built Pages output " + Quote(joinPath(site, "index.html")) +
              ". Run bundle exec jekyll build --source " + Quote(d) + " --destination " + Quote(site) + " first.";
  } else {
    site = d;
    message = "Error: preview requires " + Quote(joinPath(d, "index.html")) + ". Add that file first.";
  }
  std::string out = tmpl;
  // The values stand in recipe text, where "{{" would open an interpolation.
  const std::pair<std::string_view, std::string> repl[] = {
      {"[[VESTAK_PAGES_PREVIEW_PATH]]", escapeJustInterpolation(Quote(site))},
      {"[[VESTAK_PAGES_MISSING_MESSAGE]]", escapeJustInterpolation(Quote(message))}};
  // Both values are quoted first and escaped second. The message already holds quoted paths, so
  // its inner quotes come out as \" in the recipe. The count runs on the text filled so far, so a
  // placeholder brought in by the first value is noticed as well.
  for (const auto& [placeholder, value] : repl) {
    if (platform::CountOf(out, placeholder) != 1) {
      return Error::New("managed Pages template must contain one " + std::string(placeholder) + " placeholder");
    }
    out = replaceOnce(out, placeholder, value);
  }
  // Looks at the finished text, which also catches a placeholder that came in with a configured
  // path.
  for (std::string_view p : {"[[VESTAK_MANAGED_IMPORTS]]", "[[VESTAK_PAGES_PREVIEW_PATH]]",
                             "[[VESTAK_PAGES_MISSING_MESSAGE]]"}) {
    if (out.find(p) != std::string::npos) return Error::New("managed Pages template contains an unresolved placeholder");
  }
  return out;
}

Result<managedRenderedFiles> renderManagedFilesFromRegistriesWithContext(
    const config::Config* cfg, const std::vector<managedSelection>& selections,
    const std::vector<managedRegistryEntry>& registry, const std::vector<managedMCPServerDefinition>& servers,
    const std::string& root, const std::string& owner, const std::string& repo, const std::string& host) {
  if (!cfg) return Error::New("managed file rendering requires a config");
  if (Error err = config::ValidateEbitengine(cfg)) return err;
  if (Error err = validateManagedRegistry(registry)) return Error::Wrap("validating managed registry: ", err);
  if (Error err = validateManagedMCPRegistry(servers)) return Error::Wrap("validating managed MCP registry: ", err);
  // The map points into `registry`, which must stay unchanged during the call. Validation has
  // already refused duplicate paths, so emplace drops no row.
  std::map<std::string, const managedRegistryEntry*> byPath;
  for (const managedRegistryEntry& e : registry) byPath.emplace(e.Path, &e);
  Result<std::vector<managedSelection>> ordered = orderManagedSelections(selections);
  if (!ordered.ok()) return Error::Wrap("ordering managed selections: ", ordered.error());

  managedRenderedFiles out;
  for (const managedSelection& s : *ordered) {
    // Disabled selections are passed over before the comparison below, so they are not matched
    // against the registry.
    if (!s.Enabled) continue;
    const std::string& path = s.Entry.Path;
    auto row = byPath.find(path);
    // The whole entry must be equal, not just the path. A selection with an altered policy would
    // otherwise take another branch below than the registry intends.
    if (row == byPath.end() || !(*row->second == s.Entry)) {
      return Error::New("managed destination " + Quote(path) + " does not match the managed registry");
    }
    Result<std::string> bytes = std::string();
    // These files are generated from the server definitions, so no embedded template is read for
    // them.
    if (s.Entry.Policy == managedPolicy::MCPSharedStarter) {
      bytes = renderManagedMCPDestination(cfg, path, servers);
    } else {
      Result<std::string> tmpl = swatch::Content(path);
      if (!tmpl.ok()) return Error::Wrap("reading managed template " + Quote(path) + ": ", tmpl.error());
      if (path == "just/loader.just" || path == "nix/loader.nix" || path == "nix/hooks.nix") {
        bytes = renderManagedLoader(path, *tmpl, registry);
      } else if (path == "just/vestak.just") {
        bytes = renderManagedCGO(cfg, *tmpl);
        // Each pass fills in one operation and hands its text to the next. The break keeps the
        // first error from being dereferenced as text.
        for (std::string_view op : kOperations) {
          if (!bytes.ok()) break;
          bytes = renderManagedQuality(cfg, *bytes, registry, op);
        }
      } else if (path == "nix/hooks/go.nix") {
        bytes = renderManagedGoHook(cfg, *tmpl);
      } else if (path == "just/pages.just") {
        bytes = renderManagedPages(cfg, *tmpl);
      } else if (path == "just/og.just") {
        bytes = renderManagedOG(cfg, *tmpl, root, owner, repo, host);
      } else {
        // Paths without a renderer of their own are copied from the template byte for byte.
        bytes = *tmpl;
      }
    }
    if (!bytes.ok()) return Error::Wrap("rendering " + Quote(path) + ": ", bytes.error());
    out.emplace(path, std::move(*bytes));
  }
  return out;
}

Result<managedRenderedFiles> renderManagedFilesWithContext(const config::Config* cfg,
                                                           const std::vector<managedSelection>& selections,
                                                           const std::string& root, const std::string& owner,
                                                           const std::string& repo, const std::string& host) {
  return renderManagedFilesFromRegistriesWithContext(cfg, selections, fixedManagedRegistry(),
                                                     fixedManagedMCPRegistry(), root, owner, repo, host);
}

Result<managedRenderedFiles> renderManagedFiles(const config::Config* cfg,
                                                const std::vector<managedSelection>& selections) {
  // The three empty strings are root, owner and repo; the host takes its default, which is empty
  // too.
  return renderManagedFilesWithContext(cfg, selections, "", "", "");
}

}  // namespace vestak::managed
