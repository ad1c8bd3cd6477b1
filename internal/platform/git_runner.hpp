#pragma once
// The one way vestak starts git: a command made under a named policy (its
// environment, its fixed configuration, its deadline and output caps) and
// run through one replaceable runner over RunProcess.
//
// Every policy clears the credentials a git child must never inherit (the
// GitHub tokens, the askpass helpers, the SSH agent); git gets a token
// only where a policy hands it one, and none does today.

#include <chrono>
#include <functional>
#include <string>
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

/// The prepared command: git with the policy's fixed configuration, `-C
/// dir`, then `args`; the policy's environment, a deadline of `timeout`
/// (at least 1 ms: a limit already passed still kills at once) with output
/// awaited for `waitDelay` after it, and the policy's output caps. The
/// caller may narrow the caps or add to the environment before running it.
ProcessOptions GitCommand(GitPolicy policy, const std::string& dir, const std::vector<std::string>& args,
                          std::chrono::milliseconds timeout, std::chrono::milliseconds waitDelay);

/// Runs a prepared git command. Replaceable (tests); the default is
/// RunProcess.
using GitRunnerFunc = std::function<Result<ProcessResult>(const ProcessOptions&)>;
extern GitRunnerFunc gitRunner;
Result<ProcessResult> RunGit(const ProcessOptions& cmd);

}  // namespace vestak::platform
