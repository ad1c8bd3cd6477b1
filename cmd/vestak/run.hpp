#pragma once
// The front door: the command-line grammar, the run of the chosen command
// and the one error line through which every failure reaches the user.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/vestak/commands.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::cmd {

inline constexpr std::string_view kProgramName = "vestak";
inline constexpr std::string_view kVersion = "0.8.2";

/// Exit statuses.
inline constexpr int kStatusOK = 0;
inline constexpr int kStatusFailure = 1;
inline constexpr int kStatusUsage = 80;

/// What the command line holds after a parse.
struct CLI {
  bool Version = false;
  std::string Format = "auto";
  std::string Color = "auto";
  bool Verbose = false;
  bool Quiet = false;
  bool NoProgress = false;
  FitCmd Fit;
  AlterCmd Alter;
  BasteCmd Baste;
  MeasureCmd Measure;
  DocketCmd Docket;
  SocialCmd Social;
  /// The name of the chosen command ("fit", ..., "social").
  std::string Command;
};

/// The outcome of parsing: either a filled CLI, or the status with which
/// the run ends at once (help, version text or a rejected command line,
/// already written to the two writers).
struct ParseOutcome {
  CLI cli;
  std::optional<int> status;
};

/// Parses the arguments (without the program name). Help, the version text
/// and rejections are written to `out` and `err` here; nothing else is.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, platform::Writer& out,
                              platform::Writer& err);

/// Builds the run's output policy from the global options and stores it,
/// with the two writers, into the run-time fields of all six records.
void PrepareCommands(CLI& cli, platform::Writer& out, platform::Writer& err);

/// Writes the error line: "vestak: error: " and the message, each further
/// line of it indented by 15 blanks, every line made terminal-safe,
/// trailing line feeds dropped.
void WriteErrorLine(platform::Writer& err, std::string_view message);

/// The exit status of a command's error: an exit code carried in its chain
/// when that is 1..255, else 1.
int StatusOf(const Error& err);

/// Parses the arguments (without the program name), runs the chosen
/// command and returns the exit status: 0 success, help or version; 1 a
/// failed command (or the code a failed child carried); 80 a command line
/// that cannot be parsed. Writes only to `out` and `err`; never throws a
/// parser exception.
int Run(const std::vector<std::string>& args, platform::Writer& out, platform::Writer& err);

}  // namespace vestak::cmd
