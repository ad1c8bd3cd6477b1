/*
 * Asks git for the Git directory that belongs to a directory and accepts the answer only after
 * checking its form. ReadGitMetadata runs the command with limits on time and output;
 * GitDirectoryOf splits what it prints and compares the paths. A refused answer becomes an error
 * that keeps the directory and the fault, and its text is made from them on request.
 */
#include "internal/platform/git_directory.hpp"

#include <stdlib.h>

#include <chrono>
#include <climits>
#include <vector>

#include "internal/platform/git_runner.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::platform {

namespace {

Error unusable(const std::string& dir, GitDirectoryFault fault) {
  return Error::Make<ErrUnusableGitDirectory>(dir, fault);
}

}  // namespace

std::string ErrUnusableGitDirectory::Message() const {
  switch (Fault) {
    case GitDirectoryFault::kNotWorktreeRoot: return Quote(Dir) + " is not the top level of a Git worktree";
    case GitDirectoryFault::kNotAbsolute: return "git named no absolute Git directory for " + Quote(Dir);
    case GitDirectoryFault::kThroughLink: break;
  }
  return "the Git directory of " + Quote(Dir) + " passes through a symbolic link";
}

Result<std::string> ReadGitMetadata(const std::string& dir, const std::vector<std::string>& args,
                                    const GitMetadataOptions& options) {
  GitInvocation o = GitCommand(GitPolicy::kMetadata, dir, args, options.timeout, std::chrono::seconds(1));
  o.CapStdout(options.stdoutLimit);
  o.CapStderr(0);
  auto r = RunGit(o);
  if (!r.ok()) return r.error();
  // Cut output is reported ahead of the exit status, so a run with both gives the overflow
  // message.
  if (r->outTruncated) return Error::New(options.overflowMessage);
  if (Error exit = CheckExit(*r)) return exit;
  return std::move(r->out);
}

Result<std::string> GitDirectoryOf(const std::string& dir, GitDirectoryOptions options) {
  std::vector<std::string> args = {"rev-parse", "--absolute-git-dir"};
  // git answers in the order of the options: the Git directory on the first line, the top level on
  // the second.
  if (options.requireWorktreeRoot) args.push_back("--show-toplevel");
  Result<std::string> out = ReadGitMetadata(dir, args);
  if (!out.ok()) return out.error();

  std::string text = ReplaceAll(*out, "\r\n", "\n");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::string gitDir = text;
  if (options.requireWorktreeRoot) {
    size_t nl = text.find('\n');
    // Exactly one line feed must be left. "/r/.git" and "/r" on two lines pass; a path that itself
    // holds a line feed adds another and is refused, as the split would be ambiguous.
    if (nl == std::string::npos || text.find('\n', nl + 1) != std::string::npos) {
      return unusable(dir, GitDirectoryFault::kNotWorktreeRoot);
    }
    gitDir = text.substr(0, nl);
    // dir is compared as it was given, so it must already have the form CleanSlashPath yields. A
    // directory further down in the worktree fails here.
    if (CleanSlashPath(text.substr(nl + 1)) != dir) return unusable(dir, GitDirectoryFault::kNotWorktreeRoot);
  }
  if (gitDir.empty() || gitDir[0] != '/') return unusable(dir, GitDirectoryFault::kNotAbsolute);
  std::string clean = CleanSlashPath(gitDir);
  char real[PATH_MAX];
  // realpath resolves the links along the way, so a result that differs from the cleaned path
  // means one was passed. A path that cannot be resolved gets the same fault.
  if (!::realpath(clean.c_str(), real) || clean != real) return unusable(dir, GitDirectoryFault::kThroughLink);
  return clean;
}

}  // namespace vestak::platform
