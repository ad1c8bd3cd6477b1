#pragma once
// The confined git of the wiki: a git that can neither prompt nor use stored
// credentials, reads no system or user configuration, reaches only HTTPS
// and local files, and runs under the time limit of one remote pass, which
// ends its whole process group. Every wiki read (inspection, snapshot, head
// re-check) and the import's metadata reads go through it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/platform/git_runner.hpp"
#include "internal/platform/process.hpp"
#include "internal/platform/scratch_directory.hpp"

namespace vestak::wiki {

/// The limit of one remote pass or head re-check (45 seconds). Replaceable
/// for a run; nothing in the tool changes it.
extern std::chrono::milliseconds wikiRemoteLimit;
/// How long output is awaited once a git has ended or was killed.
inline constexpr std::chrono::milliseconds kWikiOutputWait{2000};

/// The time limit shared by every git of one pass.
class WikiDeadline {
 public:
  explicit WikiDeadline(std::chrono::milliseconds limit);
  /// True once the limit has passed.
  bool Done() const;
  /// What is left of the limit (at least 1 ms while not done, else 0).
  std::chrono::milliseconds Remaining() const;

 private:
  std::chrono::steady_clock::time_point end_;
};

/// A git that ran and failed: its exit status and its captured error output.
class WikiGitExit : public ErrorNode {
 public:
  WikiGitExit(Error exit, std::string stderrText) : exit_(std::move(exit)), stderr_(std::move(stderrText)) {}
  std::string Message() const override { return exit_.Message(); }
  std::vector<Error> Causes() const override { return {exit_}; }
  const std::string& Stderr() const { return stderr_; }

 private:
  Error exit_;
  std::string stderr_;
};

/// The environment of the confined git whose home is `dir`: this process's
/// environment without GIT_*, HOME, SSH_AUTH_SOCK, SSH_ASKPASS and the
/// credentials no git inherits, then the settings that turn prompts and
/// outside configuration off (platform::GitPolicy::kConfined).
std::vector<std::string> wikiGitEnv(const std::string& dir);

/// The prepared command: git with the confined policy's fixed -c options,
/// -C `dir`, then `args`; bound to `ctx` (killed when its limit passes).
platform::GitInvocation wikiGitCommand(const WikiDeadline& ctx, const std::string& dir,
                                       const std::vector<std::string>& args);

/// Runs the prepared command through the one git runner. An error means git could not be started or
/// read; a failed git is not an error here.
Result<platform::ProcessResult> runWikiGitCommand(const platform::GitInvocation& cmd);

/// Runs the confined git and returns its standard output. A git that failed
/// gives a WikiGitExit carrying its error output; a git that could not start
/// gives the runner's error.
Result<std::string> wikiGit(const WikiDeadline& ctx, const std::string& dir, const std::vector<std::string>& args);

/// One remote pass: a private temporary directory, a bare clone of `remote`
/// into its `wiki.git`, the head commit, then `callback` with the pass's
/// limit, the clone directory and the head. The directory is removed on
/// every way out.
using WikiRemoteCallback =
    std::function<Error(const WikiDeadline& ctx, const std::string& cloneDir, const std::string& head)>;
Error withWikiRemote(const std::string& remote, const WikiRemoteCallback& callback);

/// The access error for a failure of a git of the pass.
Error classifyWikiAccess(const WikiDeadline& ctx, const Error& err);

/// A new directory "vestak-wiki-check-…" in the system temporary directory,
/// removed with everything in it when it is destroyed (or when a fatal
/// signal ends the run).
Result<std::unique_ptr<platform::ScratchDirectory>> makeWikiScratchDirectory();

}  // namespace vestak::wiki
