#include "internal/wiki/git_metadata.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "internal/platform/git_runner.hpp"

namespace vestak::wiki {

namespace {

constexpr size_t kMetadataLimit = 16384;

Result<std::string> RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return Error::New("resolving " + path + ": " + std::strerror(errno));
  return std::string(buf);
}

std::string CleanAbs(const std::string& p) { return std::filesystem::path(p).lexically_normal().string(); }

std::string TrimSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

GitMetadataOutput readWikiGitMetadata(const std::string& dir, bool unmerged) {
  std::vector<std::string> args;
  if (unmerged) {
    args = {"ls-files", "--unmerged", "-z", "--", "wiki/"};
  } else {
    args = {"rev-parse", "--absolute-git-dir", "--show-toplevel"};
  }
  platform::ProcessOptions o =
      platform::GitCommand(platform::GitPolicy::kMetadata, dir, args, std::chrono::seconds(5), std::chrono::seconds(1));
  o.stdoutLimit = kMetadataLimit;
  o.stderrLimit = 0;
  GitMetadataOutput result;
  auto r = platform::RunGit(o);
  if (!r.ok()) {
    result.err = r.error();
    return result;
  }
  result.out = std::move(r->out);
  if (r->outTruncated) {
    result.err = Error::New("git metadata output exceeds limit");
  } else if (Error exit = platform::CheckExit(*r)) {
    result.err = exit;
  }
  return result;
}

Result<WikiGitDir> wikiGitDirectory(const std::string& projectDir) {
  auto real = RealPath(projectDir);
  if (!real.ok()) return real.error();
  GitMetadataOutput meta = readWikiGitMetadata(*real, false);
  if (meta.err) return Error::Wrap("locating private wiki recovery storage: ", meta.err);
  std::string text;
  for (size_t i = 0; i < meta.out.size(); i++) {
    if (meta.out[i] == '\r' && i + 1 < meta.out.size() && meta.out[i + 1] == '\n') continue;
    text.push_back(meta.out[i]);
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  size_t nl = text.find('\n');
  if (nl == std::string::npos || text.find('\n', nl + 1) != std::string::npos) {
    return Error::New("wiki adoption requires the Git worktree root");
  }
  std::string gitDir = text.substr(0, nl);
  std::string top = TrimSlash(CleanAbs(text.substr(nl + 1)));
  if (gitDir.empty() || gitDir[0] != '/' || top != *real) return Error::New("wiki adoption requires the Git worktree root");
  std::string clean = TrimSlash(CleanAbs(gitDir));
  auto resolved = RealPath(clean);
  if (!resolved.ok() || *resolved != clean) return Error::New("wiki Git metadata path contains a symlink");
  return WikiGitDir{clean, *real};
}

Error checkWikiUnmergedIndex(const std::string& projectDir) {
  struct stat st;
  std::string dotGit = projectDir + "/.git";
  if (::lstat(dotGit.c_str(), &st) != 0) {
    if (errno == ENOENT) return Error();
    return Error::New("lstat " + dotGit + ": " + std::strerror(errno));
  }
  GitMetadataOutput meta = readWikiGitMetadata(projectDir, true);
  if (meta.err) return Error::Wrap("checking wiki index conflicts: ", meta.err);
  if (!meta.out.empty()) return Error::New("wiki has unmerged Git index entries; resolve them before adoption");
  return Error();
}

}  // namespace vestak::wiki
