#pragma once
// The exact bytes of every enabled owned destination: the embedded
// template, filled by the renderer of its path (the loaders, the core
// recipes, the Go shell hook, the Pages preview and the Open Graph
// recipe), or generated from the MCP server registry for the client files.
//
// The local-only refresh renders one selection at a time with
// renderManagedFiles; the alteration run renders with its repository
// context through renderManagedFilesWithContext.

#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/managed/mcp_registry.hpp"
#include "internal/managed/plan.hpp"
#include "internal/managed/registry.hpp"
#include "internal/managed/selection.hpp"
#include "internal/platform/error.hpp"

namespace vestak::managed {

/// The owned fragments whose bytes follow from the configuration alone,
/// with no project root or repository: the ones the local-only refresh
/// may bring up to date.
inline constexpr std::string_view kLocallyRefreshedFragments[] = {"just/vestak.just", "nix/hooks/go.nix"};

/// Renders every enabled selection with the fixed registries; `root`,
/// `owner`, `repo` and the repository's GitHub `host` (each may be empty)
/// fill the Open Graph recipe.
Result<managedRenderedFiles> renderManagedFilesWithContext(const config::Config* cfg,
                                                           const std::vector<managedSelection>& selections,
                                                           const std::string& root, const std::string& owner,
                                                           const std::string& repo, const std::string& host = "");

/// The same without a project root or repository.
Result<managedRenderedFiles> renderManagedFiles(const config::Config* cfg,
                                                const std::vector<managedSelection>& selections);

/// The work itself, with the registries given.
Result<managedRenderedFiles> renderManagedFilesFromRegistriesWithContext(
    const config::Config* cfg, const std::vector<managedSelection>& selections,
    const std::vector<managedRegistryEntry>& registry, const std::vector<managedMCPServerDefinition>& servers,
    const std::string& root, const std::string& owner, const std::string& repo, const std::string& host = "");

/// A loader's guarded import of every fragment the registry can place
/// beside it.
Result<std::string> renderManagedLoader(const std::string& loaderPath, const std::string& tmpl,
                                        const std::vector<managedRegistryEntry>& registry);
/// The CGO line of `just/vestak.just`.
Result<std::string> renderManagedCGO(const config::Config* cfg, const std::string& tmpl);
/// The CGO line of `nix/hooks/go.nix`.
Result<std::string> renderManagedGoHook(const config::Config* cfg, const std::string& tmpl);
/// The site directory and missing-site message of `just/pages.just`.
Result<std::string> renderManagedPages(const config::Config* cfg, const std::string& tmpl);
/// The generator arguments of `just/og.just`.
Result<std::string> renderManagedOG(const config::Config* cfg, const std::string& tmpl, const std::string& root,
                                    const std::string& owner, const std::string& repo, const std::string& host = "");

/// `text` with every "{{" written so that Just reads it literally.
std::string escapeJustInterpolation(std::string_view text);

}  // namespace vestak::managed
