#pragma once
// The stand-in's wiki repositories: bare Git repositories below a root,
// served over the stand-in's HTTPS address at /OWNER/REPO.wiki.git/ by
// Git's own smart-HTTP server (`git http-backend` run as a CGI), behind the
// stand-in's token check.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::standin {

/// One HTTP answer of the wiki server.
struct WikiGitAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class WikiGitServer {
 public:
  /// Repositories live in `root`/OWNER/REPO.wiki.git; a request that
  /// carries credentials must carry `token` (as a Basic password, "token X"
  /// or "Bearer X").
  void Configure(std::string root, std::string token);

  /// Serves a request whose path lies in a wiki repository; none for any
  /// other path.
  std::optional<WikiGitAnswer> Serve(const std::string& method, const std::string& path, const std::string& query,
                                     const std::multimap<std::string, std::string>& headers, const std::string& body);

  /// Every later wiki request is answered with this status (0: served).
  void SetFailure(int status);
  /// Requests without credentials are refused (a private wiki); by default
  /// they are served, as GitHub serves the wiki of a public repository.
  void SetRequireToken(bool require);

  /// The bare repository of owner/repo's wiki.
  std::string RepoDir(const std::string& owner, const std::string& repo) const;
  /// Creates the bare repository without any commit.
  Error CreateEmpty(const std::string& owner, const std::string& repo);
  /// Commits `files` (path -> content) as the wiki's whole tree on its
  /// default branch, creating the repository when needed; returns the new
  /// head. `message` is the commit message.
  Result<std::string> Commit(const std::string& owner, const std::string& repo,
                             const std::map<std::string, std::string>& files, const std::string& message = "Update wiki");
  /// One tree entry for CommitEntries: a Git mode ("100644", "100755",
  /// "120000" for a link, "160000" for a submodule, whose content is then
  /// the commit it names), a path and the content.
  struct Entry {
    std::string mode = "100644";
    std::string path;
    std::string content;
  };
  Result<std::string> CommitEntries(const std::string& owner, const std::string& repo,
                                    const std::vector<Entry>& entries, const std::string& message = "Update wiki");
  /// The number of wiki requests served so far.
  int Requests() const;

 private:
  bool Authorised(const std::multimap<std::string, std::string>& headers) const;

  mutable std::mutex mu_;
  std::string root_;
  std::string token_;
  int failure_ = 0;
  bool require_token_ = false;
  int requests_ = 0;
};

}  // namespace vestak::standin
