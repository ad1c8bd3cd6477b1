#pragma once
// Running programs from tests: the built vestak binary above all, through
// the same child-process runner the product uses.

#include <optional>
#include <string>
#include <vector>

namespace vestak::testsupport {

/// What a program run by a test did.
struct RunOutput {
  /// The exit status; 128 + the signal number when a signal ended it; -1
  /// when it could not be started (the test has been failed then).
  int status = -1;
  std::string out;
  std::string err;
  bool timedOut = false;
};

/// The path of the built vestak binary.
std::string VestakBinary();

/// Runs `argv` (argv[0] looked up on PATH unless it has a "/"). `env`
/// absent: this process's environment. `cwd` empty: the current directory.
/// `stdinData` absent: /dev/null. Killed after `timeoutSeconds`.
RunOutput RunCommand(const std::vector<std::string>& argv,
                     const std::optional<std::vector<std::string>>& env = std::nullopt,
                     const std::string& cwd = "", const std::optional<std::string>& stdinData = std::nullopt,
                     int timeoutSeconds = 120);

/// Runs the built vestak binary with `args` (the program name is added).
RunOutput RunBinary(const std::vector<std::string>& args,
                    const std::optional<std::vector<std::string>>& env = std::nullopt,
                    const std::string& cwd = "", const std::optional<std::string>& stdinData = std::nullopt);

/// An environment for a child: PATH from this process, then `extra`
/// ("NAME=value"); nothing else is passed on.
std::vector<std::string> MinimalEnv(const std::vector<std::string>& extra = {});

}  // namespace vestak::testsupport
