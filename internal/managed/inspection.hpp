#pragma once
// Syntactic inspection of files the user keeps: the server collection of a
// preserved MCP client file and whether a preserved `justfile` imports the
// owned Just loader. Nothing is run or evaluated.

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace vestak::managed {

enum class managedSetupState : uint8_t { NeedsVerification = 0, Missing = 1, Present = 2 };

/// What an inspection found: with NeedsVerification the reason for a
/// manual check; with Missing an optional detail choosing the wording of
/// the proposed edit; with Present nothing.
struct managedSetupInspection {
  managedSetupState state = managedSetupState::NeedsVerification;
  std::string cause;

  bool operator==(const managedSetupInspection&) const = default;
};

/// For test messages: "<state> <cause>".
inline std::ostream& operator<<(std::ostream& os, const managedSetupInspection& s) {
  return os << static_cast<int>(s.state) << " " << s.cause;
}

/// The server names of a client file's collection, or the reason it could
/// not be read ("invalid TOML", "invalid or ambiguous JSON", "the JSON root
/// is not an object", "the server collection is not an object or table").
struct managedClientInspection {
  std::set<std::string> servers;
  std::string reason;
};

/// The collection key of a client file: "mcp_servers" for
/// `.codex/config.toml`, "mcp" for `opencode.json`, else "mcpServers".
std::string_view managedClientCollectionKey(std::string_view path);

managedClientInspection inspectManagedClient(std::string_view content, std::string_view path);

/// Whether the `justfile` imports `just/loader.just`.
managedSetupInspection inspectManagedJust(std::string_view content);

}  // namespace vestak::managed
