#pragma once
// The options a command hands to an alteration run beside configuration,
// directory, mode and client, and the words a run shows for its mode.

#include <functional>
#include <optional>
#include <string_view>

#include "internal/gh/repo.hpp"
#include "internal/output/progress.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::alter {

/// "baste" for a preview, "alter" for the apply modes.
inline std::string_view commandWord(stage::ApplyMode mode) { return stage::ShouldWrite(mode) ? "alter" : "baste"; }

/// Receives every stage event of a run, in order, on the run's thread.
using ProgressFunc = std::function<void(const output::StageEvent&)>;

/// What a command hands to a run.
struct Options {
  /// The warning writer (not owned); absent: warnings are discarded.
  platform::Writer* Stderr = nullptr;
  /// Receives every stage event; absent: no events are produced.
  vestak::alter::ProgressFunc ProgressFunc;
  /// `alter --adopt-wiki`; a preview refuses it.
  bool AdoptWiki = false;
  /// `--verbose`: failures also show their underlying causes.
  bool Verbose = false;
  /// The repository context the command already resolved for the project
  /// directory; absent: the run resolves it once itself.
  std::optional<gh::RepoContextResult> RepoContext;

  /// The warning writer, or one that discards everything.
  platform::Writer& stderrWriter() const;
  /// Sends one event (empty item, zero counts) when a callback is set.
  void stage(std::string_view id, std::string_view label, std::string_view phase) const;
  /// Sends the run's failure event ("execution", "Vestak failed", "error").
  void stageError(const Error& err) const;
};

/// The label of a stage for the mode: `preview` in mode 0, `apply` otherwise.
inline std::string_view stageLabel(stage::ApplyMode mode, std::string_view preview, std::string_view apply) {
  return stage::ShouldWrite(mode) ? apply : preview;
}

}  // namespace vestak::alter
