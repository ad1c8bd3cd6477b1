#pragma once
// Which community links can give a live figure: Discord invites, public
// Telegram channels and public forum addresses.

#include <string>
#include <string_view>

namespace vestak::social {

/// The parts of a web address that the link readers look at.
struct webAddress {
  std::string scheme;     ///< lower case
  std::string authority;  ///< host and port as written
  std::string host;       ///< without port, lower case
  std::string user;       ///< user information, empty when there is none
  std::string rawPath;    ///< as written
  std::string path;       ///< decoded
  std::string query;      ///< without "?"
  bool ok = false;
};
/// Parses an absolute http or https address; `ok` is false for anything
/// else.
webAddress parseWebAddress(std::string_view text);

/// The address written out again with another path and query (no
/// fragment).
std::string writeWebAddress(const webAddress& a, std::string_view rawPath, std::string_view query);

/// The invite code of a Discord invite link, or empty.
std::string ExtractDiscordInviteCode(std::string_view link);
/// The channel path ("name" or "s/name") of a public Telegram link, or
/// empty.
std::string extractTelegramPath(std::string_view link);
/// The address without fragment and trailing slashes; empty when it is not
/// a public http(s) address.
std::string normalizePublicHTTPURL(std::string_view address);

}  // namespace vestak::social
