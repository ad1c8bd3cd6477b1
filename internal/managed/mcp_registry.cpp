/*
 * Keeps the fixed table of MCP servers, checks tables of that shape, and decides whether a
 * client's file is wanted for a configuration. The table is built afresh by
 * fixedManagedMCPRegistry and handed to the other functions as an argument, so a caller may change
 * its own copy. Validation runs from the registry to each server, then to each provider definition
 * and its launcher, and stops at the first failure. The destination check is separate: it turns a
 * path into a provider and asks the servers' State functions about the configuration, without
 * validating the table.
 */
#include "internal/managed/mcp_registry.hpp"

#include <set>

#include "internal/platform/quote.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::managed {

namespace {

using platform::Quote;

// Only the opening of a token is searched for, so text such as "[[VESTAK_X" counts even without
// closing brackets.
constexpr std::string_view kToken = "[[VESTAK_";
// The order here decides which absent provider is reported first. The names must agree with the
// chain of comparisons in validateManagedMCPProviderDefinition, or a table could be asked for a
// provider that is then refused.
constexpr std::string_view kProviders[] = {"claude", "codex", "opencode", "pi"};
constexpr std::string_view kBridgeURL = "http://127.0.0.1:8765";
// The `:-` form expands to nothing when the variable is unset, so the test also works in a shell
// that rejects unset variables. `exec` replaces the shell with the server, which then owns the
// standard streams, and the quotes keep the proxy value one argument.
constexpr std::string_view kPiPlaywrightLauncher =
    "if [ -n \"${HTTPS_PROXY:-}\" ]; then exec playwright-mcp --headless --isolated --proxy-server \"$HTTPS_PROXY\"; "
    "else exec playwright-mcp --headless --isolated; fi";

bool holdsToken(std::string_view s) { return s.find(kToken) != std::string_view::npos; }

std::string serverProvider(const std::string& server, const managedMCPProviderDefinition& def) {
  return "managed MCP server " + Quote(server) + " provider " + Quote(def.Provider);
}

}  // namespace

std::string managedMCPProviderDisplayName(std::string_view provider) {
  if (provider == "claude") return "Claude";
  if (provider == "codex") return "Codex";
  if (provider == "opencode") return "OpenCode";
  if (provider == "pi") return "Pi";
  return std::string(provider);
}

// Entries are filled by position in the order of the struct's fields. `std::nullopt` means that a
// field is absent, which validation treats differently from a stored false. The tests reach
// servers and providers by index, so reordering the entries changes what they modify.
std::vector<managedMCPServerDefinition> fixedManagedMCPRegistry() {
  const std::vector<std::string> bridgeArgs = {"--bridge-url", std::string(kBridgeURL)};
  const std::vector<std::string> playwrightArgs = {"--headless", "--isolated"};
  return {
      {"blender-agent-bridge",
       [](const config::Config* cfg) {
         return std::make_pair(config::BlenderDeclared(cfg), config::BlenderEnabled(cfg));
       },
       {
           {"claude", "stdio", "blender-bridge", bridgeArgs, std::nullopt, std::nullopt, "", std::nullopt},
           {"codex", "", "blender-bridge", bridgeArgs, true, std::nullopt, "", std::nullopt},
           {"opencode", "local", "blender-bridge", bridgeArgs, true, std::nullopt, "", std::nullopt},
           {"pi", "stdio", "blender-bridge", bridgeArgs, true, std::nullopt, "", std::nullopt},
       }},
      {"playwright",
       [](const config::Config* cfg) {
         return std::make_pair(config::PlaywrightDeclared(cfg), config::PlaywrightEnabled(cfg));
       },
       {
           {"claude", "stdio", "playwright-mcp", playwrightArgs, std::nullopt, std::nullopt, "", std::nullopt},
           {"codex", "", "playwright-mcp", playwrightArgs, true, std::nullopt, "", std::nullopt},
           {"opencode", "local", "playwright-mcp", playwrightArgs, true, std::nullopt, "", std::nullopt},
           {"pi", "", "sh", {"-c", std::string(kPiPlaywrightLauncher)}, std::nullopt, false, "lazy", false},
       }},
  };
}

// Validity is tested first, then code points are compared instead of bytes. U+00C0 is encoded as
// C3 80 and passes, although its second byte lies between 7F and 9F, while U+0085 is refused.
bool hasUnsafeManagedMCPString(std::string_view text) {
  if (!platform::ValidUTF8(text)) return true;
  for (char32_t r : platform::DecodeAll(text)) {
    if (r <= 0x1F || (r >= 0x7F && r <= 0x9F)) return true;
  }
  return false;
}

// The provider name is not among the checked values; the caller compares it with the supported
// names afterwards. An unknown provider with an empty command is therefore reported for its
// command.
Error validateManagedMCPLauncher(const std::string& server, const managedMCPProviderDefinition& def) {
  if (def.Command.empty()) return Error::New(serverProvider(server, def) + " requires a command");
  // These views borrow from `server` and `def`, so neither may change while the list is in use.
  std::vector<std::string_view> values = {server, def.Type, def.Command, def.Lifecycle};
  values.insert(values.end(), def.Args.begin(), def.Args.end());
  // Tokens get a full pass of their own, so a token in the last argument is reported ahead of a
  // control character in the first.
  for (std::string_view v : values) {
    if (holdsToken(v)) return Error::New(serverProvider(server, def) + " contains an unresolved Vestak token");
  }
  for (std::string_view v : values) {
    if (hasUnsafeManagedMCPString(v)) return Error::New(serverProvider(server, def) + " contains invalid launcher data");
  }
  return Error();
}

Error validateManagedMCPProviderDefinition(const std::string& server, const managedMCPProviderDefinition& def) {
  if (Error err = validateManagedMCPLauncher(server, def)) return err;
  const std::string& p = def.Provider;
  if (p != "claude" && p != "codex" && p != "opencode" && p != "pi") {
    return Error::New("managed MCP server " + Quote(server) + " has unsupported provider " + Quote(p));
  }
  bool lifecycle = !def.Lifecycle.empty();
  bool ok = false;
  // `!def.Enabled` asks whether the optional is empty, not whether it holds false. `def.Enabled ==
  // true` needs a value that is true, so an absent one fails.
  if (p == "claude") {
    ok = def.Type == "stdio" && !def.Enabled && !def.Disabled && !lifecycle && !def.DirectTools;
  } else if (p == "codex") {
    ok = def.Type.empty() && def.Enabled == true && !def.Disabled && !lifecycle && !def.DirectTools;
  } else if (p == "opencode") {
    ok = def.Type == "local" && def.Enabled == true && !def.Disabled && !lifecycle && !def.DirectTools;
  } else {
    // Pi has two accepted forms: a typed one marked enabled, and an untyped one with an explicit
    // `Disabled` of false, a non-empty lifecycle and a `DirectTools` value of either kind. Mixing
    // fields of both forms fails.
    ok = (def.Type == "stdio" && def.Enabled == true && !def.Disabled && !lifecycle && !def.DirectTools) ||
         (def.Type.empty() && !def.Enabled && def.Disabled == false && lifecycle && def.DirectTools.has_value());
  }
  if (!ok) {
    return Error::New("managed MCP server " + Quote(server) + " has unsupported " + managedMCPProviderDisplayName(p) +
                      " provider fields");
  }
  return Error();
}

// An empty table passes, since every requirement applies to a server that is listed.
Error validateManagedMCPRegistry(const std::vector<managedMCPServerDefinition>& servers) {
  std::set<std::string> names;
  for (const managedMCPServerDefinition& server : servers) {
    if (server.Name.empty() || hasUnsafeManagedMCPString(server.Name)) {
      return Error::New("managed MCP registry contains invalid server name " + Quote(server.Name));
    }
    if (holdsToken(server.Name)) {
      return Error::New("managed MCP server name " + Quote(server.Name) + " contains an unresolved Vestak token");
    }
    if (!names.insert(server.Name).second) {
      return Error::New("managed MCP registry contains duplicate server name " + Quote(server.Name));
    }
    if (!server.State) return Error::New("managed MCP server " + Quote(server.Name) + " requires declaration state");
    if (server.Definitions.empty()) {
      return Error::New("managed MCP server " + Quote(server.Name) + " requires a provider definition");
    }
    std::set<std::string> providers;
    for (const managedMCPProviderDefinition& def : server.Definitions) {
      // Duplicates are looked for before the fields, so a Claude definition copied into the Codex
      // slot is reported as a duplicate and not as an absent Codex.
      if (!providers.insert(def.Provider).second) {
        return Error::New("managed MCP server " + Quote(server.Name) + " contains duplicate " + Quote(def.Provider) +
                          " provider definitions");
      }
      if (Error err = validateManagedMCPProviderDefinition(server.Name, def)) return err;
    }
    // Unknown and repeated providers have been refused by now, so finding all of these names means
    // the server has exactly one definition for each.
    for (std::string_view p : kProviders) {
      if (!providers.count(std::string(p))) {
        return Error::New("managed MCP server " + Quote(server.Name) + " requires a " +
                          managedMCPProviderDisplayName(p) + " provider definition");
      }
    }
  }
  return Error();
}

// The match is exact: "./.mcp.json" gives an empty result.
std::string managedMCPProviderForPath(std::string_view path) {
  if (path == ".mcp.json") return "claude";
  if (path == ".codex/config.toml") return "codex";
  if (path == "opencode.json") return "opencode";
  if (path == ".pi/mcp.json") return "pi";
  return "";
}

bool managedMCPDestinationEnabled(const config::Config* cfg, std::string_view path,
                                  const std::vector<managedMCPServerDefinition>& servers) {
  std::string provider = managedMCPProviderForPath(path);
  if (provider.empty()) return false;
  for (const managedMCPServerDefinition& server : servers) {
    // Calling an empty std::function throws, and this function also accepts tables that were not
    // validated.
    if (!server.State) continue;
    auto [declared, enabled] = server.State(cfg);
    if (!declared || !enabled) continue;
    for (const managedMCPProviderDefinition& def : server.Definitions) {
      if (def.Provider == provider) return true;
    }
  }
  return false;
}

}  // namespace vestak::managed
