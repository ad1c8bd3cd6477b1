#pragma once
// The MCP servers a project can ask for (`mcp.blender`, `mcp.playwright`)
// and how each of the four clients launches them, with the checks the
// table must pass and whether a client file is wanted at all.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::managed {

/// "claude", "codex", "opencode" or "pi".
using managedMCPProvider = std::string;

/// "Claude", "Codex", "OpenCode", "Pi"; the provider itself when unknown.
std::string managedMCPProviderDisplayName(std::string_view provider);

/// How one client launches one server.
struct managedMCPProviderDefinition {
  managedMCPProvider Provider;
  std::string Type;  // empty when the client's file has no type
  std::string Command;
  std::vector<std::string> Args;
  std::optional<bool> Enabled;
  std::optional<bool> Disabled;
  std::string Lifecycle;  // empty when absent
  std::optional<bool> DirectTools;
};

/// (declared, enabled) of a server in a configuration.
using managedMCPState = std::function<std::pair<bool, bool>(const config::Config*)>;

struct managedMCPServerDefinition {
  std::string Name;
  managedMCPState State;
  std::vector<managedMCPProviderDefinition> Definitions;
};

/// A server's name with its definition for one provider.
struct managedMCPNamedDefinition {
  std::string Name;
  managedMCPProviderDefinition Definition;
};

/// The two servers, each with its four definitions (a fresh copy).
std::vector<managedMCPServerDefinition> fixedManagedMCPRegistry();

/// Text that is not valid UTF-8 or holds a control character (U+0000 to
/// U+001F, U+007F to U+009F).
bool hasUnsafeManagedMCPString(std::string_view text);

Error validateManagedMCPLauncher(const std::string& server, const managedMCPProviderDefinition& def);
Error validateManagedMCPProviderDefinition(const std::string& server, const managedMCPProviderDefinition& def);
/// The first failure of the server table, or no error.
Error validateManagedMCPRegistry(const std::vector<managedMCPServerDefinition>& servers);

/// The provider whose client file is `path` ("" for any other path).
std::string managedMCPProviderForPath(std::string_view path);

/// Whether some declared and enabled server defines the client file `path`.
bool managedMCPDestinationEnabled(const config::Config* cfg, std::string_view path,
                                  const std::vector<managedMCPServerDefinition>& servers);

}  // namespace vestak::managed
