#pragma once
// The web addresses of a repository on its own GitHub host: the pages of
// github.com and of an Enterprise host differ only in the host, the raw
// files do not (github.com serves them from a host of their own).

#include <string>
#include <string_view>

namespace vestak::platform {

inline constexpr std::string_view kPublicGitHubHost = "github.com";
/// Where github.com serves a repository's raw files.
inline constexpr std::string_view kPublicRawHost = "raw.githubusercontent.com";

/// The host in lower case; github.com for an empty host.
std::string RepoWebHost(std::string_view host);
/// "https://HOST" followed by `path` ("/sponsors/OWNER").
std::string HostWebURL(std::string_view host, std::string_view path);
/// "https://HOST/OWNER/REPO" followed by `suffix` ("/pulse"). Owner and
/// repository go in as given: a caller that needs them escaped escapes
/// them first.
std::string RepoWebURL(std::string_view host, std::string_view owner, std::string_view repo,
                       std::string_view suffix = {});
/// The raw file `name` at `revision`: on github.com
/// "https://raw.githubusercontent.com/OWNER/REPO/REV/NAME", elsewhere
/// "https://HOST/OWNER/REPO/raw/REV/NAME".
std::string RepoRawURL(std::string_view host, std::string_view owner, std::string_view repo,
                       std::string_view revision, std::string_view name);

}  // namespace vestak::platform
