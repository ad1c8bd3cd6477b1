/*
 * Turns the server registry into the text of one MCP client file. `renderManagedMCPDestination`
 * checks its input, maps the path to a provider, collects that provider's enabled definitions and
 * passes them to the matching renderer. The three JSON renderers share `jsonServers` for layout
 * and separators and supply just the members of a server; Codex gets TOML tables. Text is put
 * together by hand, which fixes indentation and member order, so strings must go through the
 * quoting helpers.
 */
#include "internal/managed/mcp_files.hpp"

#include <algorithm>

#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::managed {

namespace {

using platform::Quote;

std::string boolText(bool b) { return b ? "true" : "false"; }

// The servers' members of a JSON object at four spaces, each built by
// `members` into lines at six spaces, separated by commas.
template <class Members>
std::string jsonServers(const std::vector<managedMCPNamedDefinition>& defs, Members members) {
  std::string out;
  for (size_t i = 0; i < defs.size(); ++i) {
    out += "    " + platform::JSONString(defs[i].Name) + ": {\n";
    std::vector<std::string> lines = members(defs[i].Definition);
    // JSON allows no trailing comma: of three lines the first two end in ",\n" and the last in
    // "\n". Servers are separated the same way below.
    for (size_t j = 0; j < lines.size(); ++j) out += "      " + lines[j] + (j + 1 < lines.size() ? ",\n" : "\n");
    out += std::string("    }") + (i + 1 < defs.size() ? ",\n" : "\n");
  }
  return out;
}

// The key is quoted here, but `value` must already be JSON text, such as a quoted string, an array
// or `true`.
std::string member(std::string_view key, const std::string& value) {
  return platform::JSONString(key) + ": " + value;
}

// The TOML array "[a, b]" of basic strings.
std::string tomlArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + platform::TOMLString(items[i]);
  return out + "]";
}

}  // namespace

std::string managedMCPJSONArray(const std::vector<std::string>& items, std::string_view indent) {
  std::string out = "[";
  if (indent.empty()) {
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + platform::JSONString(items[i]);
    return out + "]";
  }
  out += "\n";
  for (size_t i = 0; i < items.size(); ++i) {
    out += std::string(indent) + platform::JSONString(items[i]) + (i + 1 < items.size() ? ",\n" : "");
  }
  // The bracket lines up with the members that `jsonServers` puts at six spaces. An empty list
  // still gives valid JSON, with a blank line between the brackets.
  return out + "\n      ]";
}

std::string managedMCPTOMLKey(std::string_view text) {
  // An empty key must be quoted in TOML. So must one like `a.b`, whose dot would otherwise split
  // it into nested tables.
  bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  return bare ? std::string(text) : platform::TOMLString(text);
}

std::vector<managedMCPNamedDefinition> enabledManagedMCPDefinitions(
    const config::Config* cfg, std::string_view provider, const std::vector<managedMCPServerDefinition>& servers) {
  std::vector<managedMCPNamedDefinition> out;
  for (const managedMCPServerDefinition& server : servers) {
    // A server without a state function cannot be asked whether it is enabled, so it is left out.
    if (!server.State) continue;
    auto [declared, enabled] = server.State(cfg);
    if (!declared || !enabled) continue;
    for (const managedMCPProviderDefinition& def : server.Definitions) {
      if (def.Provider == provider) {
        out.push_back({server.Name, def});
        // At most one entry per server: the first definition for the provider wins.
        break;
      }
    }
  }
  // Sorting makes the output independent of the registry's order, so reordering servers there does
  // not change the generated files.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
  return out;
}

std::string renderManagedMCPClaude(const std::vector<managedMCPNamedDefinition>& defs) {
  return "{\n  \"mcpServers\": {\n" + jsonServers(defs, [](const managedMCPProviderDefinition& d) {
           return std::vector<std::string>{member("type", platform::JSONString(d.Type)),
                                           member("command", platform::JSONString(d.Command)),
                                           member("args", managedMCPJSONArray(d.Args))};
         }) + "  }\n}\n";
}

// The members depend on the definition's type: "stdio" gets a type and an enabled flag, anything
// else gets the disabled, lifecycle and direct-tools settings, with unset flags written as false.
std::string renderManagedMCPPi(const std::vector<managedMCPNamedDefinition>& defs) {
  return "{\n  \"mcpServers\": {\n" + jsonServers(defs, [](const managedMCPProviderDefinition& d) {
           std::vector<std::string> lines = {member("command", platform::JSONString(d.Command)),
                                             member("args", managedMCPJSONArray(d.Args, "        "))};
           // Both branches follow the command and arguments, which this client file lists one
           // argument per line at eight spaces, two deeper than the member itself.
           if (d.Type == "stdio") {
             lines.push_back(member("type", "\"stdio\""));
             lines.push_back(member("enabled", "true"));
           } else {
             lines.push_back(member("disabled", boolText(d.Disabled.value_or(false))));
             lines.push_back(member("lifecycle", platform::JSONString(d.Lifecycle)));
             lines.push_back(member("directTools", boolText(d.DirectTools.value_or(false))));
           }
           return lines;
         }) + "  }\n}\n";
}

std::string renderManagedMCPOpenCode(const std::vector<managedMCPNamedDefinition>& defs) {
  return "{\n  \"$schema\": " + platform::JSONString(kOpenCodeSchema) + ",\n  \"mcp\": {\n" +
         jsonServers(defs, [](const managedMCPProviderDefinition& d) {
           // This format takes the program and its arguments as one array: command `run` with
           // arguments `a` and `b` becomes `["run", "a", "b"]`.
           std::vector<std::string> command = {d.Command};
           command.insert(command.end(), d.Args.begin(), d.Args.end());
           return std::vector<std::string>{member("type", platform::JSONString(d.Type)),
                                           member("command", managedMCPJSONArray(command)),
                                           member("enabled", boolText(d.Enabled.value_or(false)))};
         }) + "  }\n}\n";
}

std::string renderManagedMCPCodex(const std::vector<managedMCPNamedDefinition>& defs) {
  std::string out;
  for (size_t i = 0; i < defs.size(); ++i) {
    const managedMCPProviderDefinition& d = defs[i].Definition;
    // Puts a blank line between tables but not before the first.
    if (i) out += "\n";
    out += "[mcp_servers." + managedMCPTOMLKey(defs[i].Name) + "]\n";
    out += "command = " + platform::TOMLString(d.Command) + "\n";
    out += "args = " + tomlArray(d.Args) + "\n";
    // Can be a constant because `enabledManagedMCPDefinitions` has already dropped servers that
    // are not enabled.
    out += "enabled = true\n";
  }
  return out;
}

Result<std::string> renderManagedMCPDestination(const config::Config* cfg, std::string_view path,
                                                const std::vector<managedMCPServerDefinition>& servers) {
  // Checked first because the servers' state functions are later called with this pointer.
  if (!cfg) return Error::New("managed MCP rendering requires a config");
  if (Error err = validateManagedMCPRegistry(servers)) return Error::Wrap("validating managed MCP registry: ", err);
  std::string provider = managedMCPProviderForPath(path);
  if (provider.empty()) return Error::New("unsupported managed MCP destination " + Quote(path));
  std::vector<managedMCPNamedDefinition> defs = enabledManagedMCPDefinitions(cfg, provider, servers);
  // A file with no servers is an error here, so callers should request a destination just when the
  // configuration enables a server for it.
  if (defs.empty()) return Error::New("managed MCP destination " + Quote(path) + " has no enabled server definitions");
  std::string out;
  if (provider == "claude") out = renderManagedMCPClaude(defs);
  if (provider == "codex") out = renderManagedMCPCodex(defs);
  if (provider == "opencode") out = renderManagedMCPOpenCode(defs);
  if (provider == "pi") out = renderManagedMCPPi(defs);
  // Searches the finished text, so a placeholder left in a name, command or argument is caught
  // wherever it came from.
  if (out.find("[[VESTAK_") != std::string::npos) {
    return Error::New("managed MCP destination " + Quote(path) + " contains an unresolved Vestak token");
  }
  return out;
}

}  // namespace vestak::managed
