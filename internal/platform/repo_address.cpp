/*
 * Joins host, owner and repository into https addresses, with RepoWebHost settling the host first,
 * so an empty host and any spelling of github.com give one result.
 */
#include "internal/platform/repo_address.hpp"

#include "internal/platform/text.hpp"

namespace vestak::platform {

std::string RepoWebHost(std::string_view host) {
  if (host.empty()) return std::string(kPublicGitHubHost);
  return LowerASCII(host);
}

std::string HostWebURL(std::string_view host, std::string_view path) {
  return "https://" + RepoWebHost(host) + std::string(path);
}

std::string RepoWebURL(std::string_view host, std::string_view owner, std::string_view repo,
                       std::string_view suffix) {
  // The slashes before owner and repo are added here; a suffix must bring its own.
  return HostWebURL(host, "/" + std::string(owner) + "/" + std::string(repo) + std::string(suffix));
}

std::string RepoRawURL(std::string_view host, std::string_view owner, std::string_view repo,
                       std::string_view revision, std::string_view name) {
  std::string web = RepoWebHost(host);
  // Compared after lower-casing, so "GitHub.COM" also takes the branch for the separate raw host.
  if (web == kPublicGitHubHost) {
    return "https://" + std::string(kPublicRawHost) + "/" + std::string(owner) + "/" + std::string(repo) + "/" +
           std::string(revision) + "/" + std::string(name);
  }
  return RepoWebURL(host, owner, repo, "/raw/" + std::string(revision) + "/" + std::string(name));
}

}  // namespace vestak::platform
