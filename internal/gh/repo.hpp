#pragma once
// The GitHub repository a working tree belongs to, found from its git
// remotes and the resolved-remote keys of its git configuration.

#include <functional>
#include <string>

#include "internal/gh/repo_name.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The answer: all texts empty and `found` false when no GitHub remote was
/// found (which is no error).
struct RepoContextResult {
  std::string host;
  std::string owner;
  std::string name;
  bool found = false;
};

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
