#pragma once
// Where the Git directory of a working tree is, asked of git itself under
// the metadata policy, so that no GIT_* of the caller and no outside
// configuration can point it elsewhere.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::platform {

struct GitDirectoryOptions {
  /// Accept `dir` only when it is the top level of its worktree (`dir`
  /// is then compared as given, so pass it without links).
  bool requireWorktreeRoot = false;
};

/// Why the Git directory git named cannot be used.
enum class GitDirectoryFault {
  /// `dir` is not the top level of its worktree.
  kNotWorktreeRoot,
  /// git named no absolute path.
  kNotAbsolute,
  /// The path passes through a symbolic link.
  kThroughLink,
};

class ErrUnusableGitDirectory : public ErrorNode {
 public:
  ErrUnusableGitDirectory(std::string dir, GitDirectoryFault fault) : Dir(std::move(dir)), Fault(fault) {}
  std::string Message() const override;
  std::string Dir;
  GitDirectoryFault Fault;
};

/// The bounds of a ReadGitMetadata run.
struct GitMetadataOptions {
  std::chrono::milliseconds timeout = std::chrono::seconds(5);
  size_t stdoutLimit = 16384;
  /// The error of a run whose output goes past `stdoutLimit`.
  std::string overflowMessage = "git metadata output exceeds limit";
};

/// The standard output of `git -C dir ARGS` under the metadata policy,
/// within the bounds of `options` (by default 5 seconds and 16 KiB of
/// output): a run that fails, exits non-zero or says more is an error
/// (`overflowMessage` for too much output).
Result<std::string> ReadGitMetadata(const std::string& dir, const std::vector<std::string>& args,
                                    const GitMetadataOptions& options = {});

/// The absolute, cleaned and link-free Git directory of the working tree
/// at `dir`, from `git -C dir rev-parse --absolute-git-dir` (and
/// `--show-toplevel` when the worktree root is required) read as
/// ReadGitMetadata reads it, whose errors it returns as they are; a path
/// that cannot be used is an ErrUnusableGitDirectory.
Result<std::string> GitDirectoryOf(const std::string& dir, GitDirectoryOptions options = {});

}  // namespace vestak::platform
