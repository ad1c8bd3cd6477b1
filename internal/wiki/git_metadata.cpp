/*
 * Answers two questions about a project's own Git repository: where its Git directory is, and
 * whether wiki/ has unmerged index entries. Both functions report a refusal as an error, and
 * neither needs the other to have run first.
 */
#include "internal/wiki/git_metadata.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "internal/platform/git_directory.hpp"

namespace vestak::wiki {

namespace {

Result<std::string> RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return Error::New("resolving " + path + ": " + std::strerror(errno));
  return std::string(buf);
}

}  // namespace

Result<WikiGitDir> wikiGitDirectory(const std::string& projectDir) {
  // Links are resolved first, so the worktree root check and the project path handed back both use
  // the real path.
  auto real = RealPath(projectDir);
  if (!real.ok()) return real.error();
  Result<std::string> gitDir = platform::GitDirectoryOf(*real, {.requireWorktreeRoot = true});
  if (!gitDir.ok()) {
    const auto* unusable = gitDir.error().As<platform::ErrUnusableGitDirectory>();
    if (!unusable) return Error::Wrap("locating private wiki recovery storage: ", gitDir.error());
    if (unusable->Fault == platform::GitDirectoryFault::kThroughLink) {
      return Error::New("wiki Git metadata path contains a symlink");
    }
    return Error::New("wiki adoption requires the Git worktree root");
  }
  return WikiGitDir{*gitDir, *real};
}

Error checkWikiUnmergedIndex(const std::string& projectDir) {
  struct stat st;
  std::string dotGit = projectDir + "/.git";
  // lstat does not follow a link, so a dangling .git link still counts as present and goes on to
  // the index check.
  if (::lstat(dotGit.c_str(), &st) != 0) {
    if (errno == ENOENT) return Error();
    return Error::New("lstat " + dotGit + ": " + std::strerror(errno));
  }
  // ls-files --unmerged lists only entries in conflict, so any output at all means a refusal.
  Result<std::string> unmerged =
      platform::ReadGitMetadata(projectDir, {"ls-files", "--unmerged", "-z", "--", "wiki/"});
  if (!unmerged.ok()) return Error::Wrap("checking wiki index conflicts: ", unmerged.error());
  if (!unmerged->empty()) return Error::New("wiki has unmerged Git index entries; resolve them before adoption");
  return Error();
}

}  // namespace vestak::wiki
