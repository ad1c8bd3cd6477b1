#pragma once
// The four MCP client files, generated from the MCP server registry: each
// lists every declared and enabled server in the form its client reads.

#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/managed/mcp_registry.hpp"
#include "internal/platform/error.hpp"

namespace vestak::managed {

/// The OpenCode configuration schema named by `opencode.json`.
inline constexpr std::string_view kOpenCodeSchema = "https://opencode.ai/config.json";

/// The bytes of the client file `path` (".mcp.json", ".codex/config.toml",
/// "opencode.json" or ".pi/mcp.json").
Result<std::string> renderManagedMCPDestination(const config::Config* cfg, std::string_view path,
                                                const std::vector<managedMCPServerDefinition>& servers);

/// The declared and enabled servers' definitions for `provider`, sorted by
/// server name.
std::vector<managedMCPNamedDefinition> enabledManagedMCPDefinitions(
    const config::Config* cfg, std::string_view provider, const std::vector<managedMCPServerDefinition>& servers);

std::string renderManagedMCPClaude(const std::vector<managedMCPNamedDefinition>& defs);
std::string renderManagedMCPCodex(const std::vector<managedMCPNamedDefinition>& defs);
std::string renderManagedMCPOpenCode(const std::vector<managedMCPNamedDefinition>& defs);
std::string renderManagedMCPPi(const std::vector<managedMCPNamedDefinition>& defs);

/// "[a, b]" without an indent; with one, one item per line at the indent
/// and the closing bracket at six spaces.
std::string managedMCPJSONArray(const std::vector<std::string>& items, std::string_view indent = "");
/// A bare TOML key when the text allows it, else its quoted form.
std::string managedMCPTOMLKey(std::string_view text);

}  // namespace vestak::managed
