#pragma once
// What the wiki import asks of the project's own git: where the Git
// directory is (for the private recovery storage), and whether the index
// holds unmerged entries under wiki/.

#include <string>

#include "internal/platform/error.hpp"

namespace vestak::wiki {

/// The absolute, cleaned Git directory and the link-free project path.
struct WikiGitDir {
  std::string gitDir;
  std::string project;
};
Result<WikiGitDir> wikiGitDirectory(const std::string& projectDir);

/// Refuses an index with unmerged entries below wiki/; a directory without
/// `.git` has nothing to check.
Error checkWikiUnmergedIndex(const std::string& projectDir);

}  // namespace vestak::wiki
