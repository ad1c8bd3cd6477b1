#pragma once
// The GitHub repository a working tree belongs to, found from its git
// remotes and the resolved-remote keys of its git configuration.

#include <functional>
#include <string>

#include "internal/gh/repo_name.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The answer: all texts empty and `found` false when no GitHub remote was
/// found (which is no error). When remotes exist but none is on a known
/// host, `unknown_remote` and `unknown_host` name the one that would have
/// been chosen.
struct RepoContextResult {
  std::string host;
  std::string owner;
  std::string name;
  bool found = false;
  std::string unknown_remote;
  std::string unknown_host;
};

/// The remote lookup's failure when every remote that names a repository
/// is on a host that is not known.
class UnknownRemoteHostError : public ErrorNode {
 public:
  UnknownRemoteHostError(std::string remote, std::string host) : remote(std::move(remote)), host(std::move(host)) {}
  std::string remote;
  std::string host;
  std::string Message() const override { return "unable to determine current repository"; }
};

/// The refusal of a context whose remotes are all on hosts that are not
/// known, naming the remote's host and how to make it known; no error
/// otherwise. Nothing may be asked of another host for that repository.
Error CheckRemoteHost(const RepoContextResult& ctx);

/// The remote lookup (default: defaultRemoteLookup): directory in, the
/// repository or the reason none was found out.
using RemoteLookupFunc = std::function<Result<Repository>(const std::string& dir)>;
extern RemoteLookupFunc remoteLookup;

/// The context of `dir`. Only a missing or non-directory path is an error
/// ("accessing directory %q: ...").
Result<RepoContextResult> RepoContextAt(const std::string& dir);
/// RepoContextAt(".").
Result<RepoContextResult> RepoContext();

/// Reads `git -C dir remote -v` and the `remote.*.gh-resolved` keys and
/// picks the repository: fetch addresses on known hosts, "origin" before
/// "github" before "upstream" before others, the first of equals; a
/// resolved-remote key, when one applies, wins.
Result<Repository> defaultRemoteLookup(const std::string& dir);

/// The hosts a remote may point at: the credential lookup's known hosts,
/// the public host and the default host.
std::vector<std::string> knownHostList();
/// "origin" 3, "github" 2, "upstream" 1, others 0 (any letter case).
int remotePriority(const std::string& remote);

}  // namespace vestak::gh
