#pragma once
// Running child processes: an explicit argument vector (never a shell), an
// explicit or inherited environment, a working directory, standard input
// from /dev/null or from given bytes, standard output and error captured
// up to byte caps, and an optional deadline that kills the child's whole
// process group. The child leads a process group of its own. Every
// descriptor this opens is close-on-exec, so concurrent runs never leak
// pipes into each other's children.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::platform {

struct ProcessOptions {
  /// The program and its arguments. A program name without "/" is looked
  /// up on this process's PATH (LookPath); one with "/" is used as it is.
  std::vector<std::string> argv;
  /// The child's environment as "NAME=value" entries; absent: this
  /// process's environment.
  std::optional<std::vector<std::string>> env;
  /// The working directory; empty: this process's.
  std::string dir;
  /// Standard input; absent: /dev/null.
  std::optional<std::string> stdinData;
  /// At most this many bytes of each output are kept; the rest is read and
  /// dropped, and the result says it was truncated.
  size_t stdoutLimit = 64 << 20;
  size_t stderrLimit = 64 << 20;
  /// How long the child may run (zero: no limit). When it passes, the
  /// child's process group is killed with SIGKILL.
  std::chrono::milliseconds timeout{0};
  /// How long output is still awaited once the child has ended or the
  /// deadline has passed (a grandchild may hold the pipes open); absent:
  /// until both pipes are closed.
  std::optional<std::chrono::milliseconds> waitDelay;
};

/// What a finished child did.
struct ProcessResult {
  /// The exit status, or -1 when a signal ended the child.
  int exitCode = -1;
  /// The signal that ended the child, or 0.
  int signal = 0;
  /// True when the deadline killed the child.
  bool timedOut = false;
  std::string out, err;
  bool outTruncated = false, errTruncated = false;

  /// True when the child exited with status 0 in time.
  bool Success() const { return exitCode == 0 && signal == 0 && !timedOut; }
};

/// A child that exited with a non-zero status or was ended by a signal.
/// The exit code it carries is the status when that is 1..255, else 1 (a
/// signal, a timeout). Message: "exit status N" or "signal: killed".
class ErrExit : public ExitCodeError {
 public:
  ErrExit(int exitCode, int signal, bool timedOut);
  int exitCode() const { return exitCode_; }
  int signal() const { return signal_; }
  bool timedOut() const { return timedOut_; }

 private:
  int exitCode_, signal_;
  bool timedOut_;
};

/// A program that was not found on PATH:
/// "exec: \"NAME\": executable file not found in $PATH".
class ErrNotFound : public ErrorNode {
 public:
  explicit ErrNotFound(std::string name) : name_(std::move(name)) {}
  std::string Message() const override;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

/// Runs a child to its end (or its deadline). An error means it could not
/// be started or its output could not be read; a non-zero exit is not an
/// error here (see CheckExit).
Result<ProcessResult> RunProcess(const ProcessOptions& opts);

/// None for a child that succeeded; else an ErrExit.
Error CheckExit(const ProcessResult& r);

/// The full path of the executable `name` on this process's PATH. A name
/// with "/" is returned as it is when it names an executable file. Empty
/// and relative PATH entries are skipped: a program is never picked up
/// from the working directory by accident.
Result<std::string> LookPath(const std::string& name);
/// The same on the given PATH value.
Result<std::string> LookPathIn(const std::string& name, const std::string& pathList);

}  // namespace vestak::platform
