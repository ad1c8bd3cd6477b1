#pragma once
// What the wiki import asks of the project's own git: where the Git
// directory is (for the private recovery storage), and whether the index
// holds unmerged entries under wiki/.

#include <optional>
#include <string>

#include "internal/platform/error.hpp"

namespace vestak::wiki {

/// The absolute, cleaned Git directory and the link-free project path.
struct WikiGitDir {
  std::string gitDir;
  std::string project;
};
Result<WikiGitDir> wikiGitDirectory(const std::string& projectDir);

/// The project's Git directory for the wiki steps of one run, asked of git
/// the first time a step needs it and kept after: the recovery checks and
/// the import each need it, and it does not move while the run lasts.
class WikiGitLocation {
 public:
  explicit WikiGitLocation(std::string projectDir) : projectDir_(std::move(projectDir)) {}
  const Result<WikiGitDir>& get() {
    if (!found_) found_.emplace(wikiGitDirectory(projectDir_));
    return *found_;
  }

 private:
  std::string projectDir_;
  std::optional<Result<WikiGitDir>> found_;
};

/// From `where` when given, else asked of git now.
inline Result<WikiGitDir> wikiGitDirectory(const std::string& projectDir, WikiGitLocation* where) {
  return where ? where->get() : wikiGitDirectory(projectDir);
}

/// Refuses an index with unmerged entries below wiki/; a directory without
/// `.git` has nothing to check.
Error checkWikiUnmergedIndex(const std::string& projectDir);

}  // namespace vestak::wiki
