#pragma once
// The credential lookup of the GitHub command-line client: the token for a
// host, the default host, the known hosts, and the API addresses of a host.

#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::gh {

inline constexpr std::string_view kPublicHost = "github.com";

/// A token and where it came from ("GH_TOKEN", "oauth_token", "keyring", ...).
/// `error` is set, and the value empty, when the lookup cannot give a
/// usable token: the GitHub CLI's hosts file cannot be read, or the token
/// holds a control character (it would add lines to a request). Its text
/// never holds the token or the file's content.
struct Token {
  std::string value;
  std::string source;
  Error error;
};

/// The token for a host: for the public host GH_TOKEN, then GITHUB_TOKEN;
/// for any other GH_ENTERPRISE_TOKEN, then GITHUB_ENTERPRISE_TOKEN; then the
/// host's `oauth_token` in hosts.yml; then `gh auth token --hostname HOST`
/// when `gh` is on the search path. Empty when there is none. A hosts file
/// that is there but cannot be read fails every lookup, as it fails every
/// command of the GitHub CLI.
Token LookupToken(const std::string& host);

/// Whether the text holds an ASCII control byte (below 0x20, or DEL).
bool HasControlByte(std::string_view s);

/// The refusal of a token that holds a control character, naming its
/// source; no error for any other token.
Error CheckTokenText(std::string_view token, std::string_view source);
/// GH_HOST; else the public host when hosts.yml configures it or nothing;
/// else the first host hosts.yml configures.
std::string DefaultHost();
/// GH_HOST, the public host when its token comes from the environment, and
/// the hosts configured in hosts.yml, each once.
std::vector<std::string> KnownHosts();

/// $GH_CONFIG_DIR, else $XDG_CONFIG_HOME/gh, else ~/.config/gh.
std::string ConfigDir();
/// The hosts of hosts.yml with their `oauth_token`, in file order.
struct ConfiguredHost {
  std::string host;
  std::string oauth_token;
};
/// A missing file holds no hosts. A file that cannot be read (not a
/// regular file, too large, unreadable) or does not parse fails with one
/// line naming the file, never its content: "invalid config file \"PATH\":
/// invalid yaml (line L, column C)". The YAML library prints nothing.
Result<std::vector<ConfiguredHost>> ReadConfiguredHosts();
/// ReadConfiguredHosts, with a file that cannot be read holding no hosts
/// (the token lookup reports it).
std::vector<ConfiguredHost> ConfiguredHosts();

/// True for github.com in any letter case.
bool IsPublicHost(std::string_view host);
/// A host name, optionally with ":port"; refuses anything that could change
/// what an address points at.
Error ValidateHost(std::string_view host);
/// "https://api.github.com/" or "https://HOST/api/v3/".
std::string RESTRoot(std::string_view host);
/// "https://api.github.com/graphql" or "https://HOST/api/graphql".
std::string GraphQLURL(std::string_view host);

}  // namespace vestak::gh
