#pragma once
// Remote addresses and repository names: a small URL form of a git remote,
// and the parser that turns an address or a short name into host, owner and
// repository name.

#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::gh {

/// A remote address split into its parts; `path` is percent-decoded.
struct RemoteURL {
  std::string scheme;  // lower case
  std::string user;    // userinfo without the "@", as written
  std::string host;    // as written, without the port
  std::string port;    // digits, or empty
  std::string path;    // decoded, with its leading "/"

  /// The address as text again (the path re-escaped where needed).
  std::string String() const;
};

/// Parses "scheme://[user@]host[:port]/path"; fails without a scheme.
Result<RemoteURL> ParseRemoteURL(std::string_view text);

/// A GitHub repository: host (lower case, with a port for http and https
/// addresses that give one), owner and name.
struct Repository {
  std::string host;
  std::string owner;
  std::string name;
  bool operator==(const Repository&) const = default;
};

/// The repository of an address with scheme https, http, ssh, git or their
/// "git+" forms: the path must be exactly owner and name (a trailing ".git"
/// is dropped).
Result<Repository> RepoFromURL(const RemoteURL& url);

/// A full address (URL or "user@host:owner/name"), "host/owner/name", or
/// "owner/name" on `default_host`.
Result<Repository> ParseRepoName(std::string_view text, const std::string& default_host);

/// "user@host:path" (no "/" before the first ":", a path that does not begin
/// with "//") written as "ssh://user@host/path"; anything else unchanged.
std::string NormalizeSCPAddress(std::string_view address);

}  // namespace vestak::gh
