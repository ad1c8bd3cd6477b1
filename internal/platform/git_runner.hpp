#pragma once
// The one way vestak starts git: a command made under a named policy (its
// environment, its fixed configuration, its deadline and output caps),
// held as a GitInvocation that only RunGit runs, through one runner over
// RunProcess that is replaced only for a scope (ScopedGitRunner).
//
// Every policy clears the credentials a git child must never inherit (the
// GitHub tokens, the askpass helpers, the SSH agent); git gets a token
// only where a policy hands it one, and none does today.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/platform/process.hpp"

namespace vestak::platform {

enum class GitPolicy {
  /// The project's own git as the user set it up: the caller's
  /// environment and configuration, which remote resolution needs (URL
  /// rewrites, the GitHub CLI's resolved-remote keys).
  kRepository,
  /// The project's Git metadata read for the wiki import: no GIT_* from
  /// the caller, no system or user configuration, no optional locks.
  kMetadata,
  /// The wiki's git: neither prompts nor stored credentials, no GIT_*,
  /// HOME or SSH agent from the caller, no outside configuration, HTTPS
  /// and local files only, no redirect followed, and the run's own trust
  /// settings (SSL_CERT_FILE, SSL_CERT_DIR) passed as configuration.
  kConfined,
};

/// The variables no git child inherits, whatever its policy.
const std::vector<std::string>& GitClearedVariables();

/// The environment of a git under `policy`; `home` is the home of a
/// confined git (its temporary directory).
std::vector<std::string> GitEnvironment(GitPolicy policy, const std::string& home = "");

class GitInvocation;

/// The prepared command: git with the policy's fixed configuration, `-C
/// dir`, then `args`; the policy's environment, a deadline of `timeout`
/// (at least 1 ms: a limit already passed still kills at once) with output
/// awaited for `waitDelay` after it, and the policy's output caps. The
/// caller may change the caps, add to the environment or give it standard
/// input before running it.
GitInvocation GitCommand(GitPolicy policy, const std::string& dir, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout, std::chrono::milliseconds waitDelay);

/// A git command made by GitCommand. Its process options are its own:
/// nothing but RunGit starts it, and a caller adjusts it only through the
/// methods below.
class GitInvocation {
 public:
  const std::vector<std::string>& argv() const { return options_.argv; }
  const std::vector<std::string>& env() const { return *options_.env; }
  const std::optional<std::string>& stdinData() const { return options_.stdinData; }
  size_t stdoutLimit() const { return options_.stdoutLimit; }
  size_t stderrLimit() const { return options_.stderrLimit; }
  std::chrono::milliseconds timeout() const { return options_.timeout; }
  std::optional<std::chrono::milliseconds> waitDelay() const { return options_.waitDelay; }

  /// Keeps at most `bytes` of standard output (error output): the rest is
  /// read and dropped, and the result says it was truncated.
  void CapStdout(size_t bytes) { options_.stdoutLimit = bytes; }
  void CapStderr(size_t bytes) { options_.stderrLimit = bytes; }
  /// Adds a "NAME=value" entry to git's environment.
  void AddEnvironment(std::string entry) { options_.env->push_back(std::move(entry)); }
  /// Gives git `data` on standard input (by default /dev/null).
  void SetStdin(std::string data) { options_.stdinData = std::move(data); }

 private:
  explicit GitInvocation(ProcessOptions options) : options_(std::move(options)) {}
  friend GitInvocation GitCommand(GitPolicy, const std::string&, const std::vector<std::string>&,
                                  std::chrono::milliseconds, std::chrono::milliseconds);
  friend class ScopedGitRunner;

  ProcessOptions options_;
};

/// What runs a git command; the one in place by default starts it with
/// RunProcess.
using GitRunnerFunc = std::function<Result<ProcessResult>(const GitInvocation&)>;

/// Runs a prepared git command through the runner in place.
Result<ProcessResult> RunGit(const GitInvocation& cmd);

/// Puts `runner` in place of the git runner for the guard's lifetime and
/// puts the one before it back when it ends. Guards end in the reverse
/// order of their making.
class ScopedGitRunner {
 public:
  explicit ScopedGitRunner(GitRunnerFunc runner);
  ~ScopedGitRunner();
  ScopedGitRunner(const ScopedGitRunner&) = delete;
  ScopedGitRunner& operator=(const ScopedGitRunner&) = delete;

 private:
  friend Result<ProcessResult> RunGit(const GitInvocation& cmd);
  static GitRunnerFunc& Current();

  GitRunnerFunc previous_;
};

}  // namespace vestak::platform
