#pragma once
// Live progress on standard error. A command reports its stage events to a
// Progress; once a stage has stayed in "start" for 300 ms a terminal-UI
// loop starts in a thread of its own and shows a spinner, the stage's label
// and its details, redrawn in place. Warnings written meanwhile are printed
// above the live region. Quick commands draw nothing at all. Both the delay
// and the spinner run on a Clock, the steady clock unless one is given.
//
// An absent Progress (what StartProgress returns when progress is off)
// accepts every call: Observe and Stop do nothing, WarningWriter hands back
// the writer it was given and WithPaused calls its function, so callers
// never test for it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "internal/output/clock.hpp"
#include "internal/output/policy.hpp"
#include "internal/output/tui.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::output {

inline constexpr std::string_view kPhaseStart = "start";
inline constexpr std::string_view kPhaseComplete = "complete";
inline constexpr std::string_view kPhaseError = "error";

/// One progress event.
struct StageEvent {
  /// A stable identifier of the stage ("preflight", "repository", ...).
  std::string ID;
  /// The text shown for the stage.
  std::string Label;
  /// "start", "complete" or "error".
  std::string Phase;
  /// The thing being worked on, or empty.
  std::string Item;
  /// Shown as "Current of Total" when Total is above 0.
  int Current = 0;
  int Total = 0;
  /// The error of an "error" event, or none.
  Error Err;
};

/// How a Progress draws.
struct ProgressConfig {
  /// Arm the start timer on "start" events.
  bool animate = true;
  /// Colour the status mark.
  bool colour = false;
  /// Use the ASCII spinner.
  bool ascii = false;
};

/// How long a stage must stay in "start" before the live region appears.
inline constexpr std::chrono::milliseconds kProgressDelay{300};

/// A spinner: its frames, the interval between them and the current frame.
struct Spinner {
  std::vector<std::string> frames;
  std::chrono::nanoseconds interval;
  size_t frame = 0;
  /// Ticks carry the tag they were scheduled with; only the current tag
  /// advances the spinner, so restarting never doubles the speed.
  uint64_t tag = 0;
};

/// Ten braille frames at 12 frames per second.
Spinner UnicodeSpinner();
/// The four ASCII frames | / - \ at 10 frames per second.
Spinner ASCIISpinner();

/// A step that needs the terminal to itself, such as a confirmation.
using PausedStep = std::function<Error()>;

/// A queue with room for one error: the answer to a paused step, or the
/// end of the loop that was to run it.
class PromptReply {
 public:
  /// Puts the step's error (absent for success); the first answer counts.
  void Put(Error err);
  /// The loop has ended: a reader still waiting gets no step's answer.
  void End();
  /// Waits, through `clock`, for whichever comes first: the step's error,
  /// or the loop's end, which gives "progress stopped before confirmation".
  Error Await(Clock& clock);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Error> err_;
  bool ended_ = false;
};

/// The model the live region draws. Lives on the loop's thread.
class ProgressModel : public tui::Model {
 public:
  /// An inactive model with the spinner of the matching mode.
  ProgressModel(bool colour, bool ascii);

  tui::Cmd Init() override;
  tui::Cmd Update(const tui::Msg& msg) override;
  std::string View() const override;

  void SetStage(StageEvent stage) { stage_ = std::move(stage); }
  void SetActive(bool active) { active_ = active; }
  bool active() const { return active_; }
  const Spinner& spinner() const { return spinner_; }
  uint64_t generation() const { return generation_; }

  // Messages besides StageEvent.
  struct SpinnerTick {
    uint64_t tag;
  };
  struct ActivateSpinner {
    std::string id;
    uint64_t generation;
  };
  struct StopProgress {};
  /// Run `run` with the terminal released and put its error into `done`.
  struct ProgressPrompt {
    PausedStep run;
    std::shared_ptr<PromptReply> done;
  };

 private:
  tui::Cmd tick();

  Spinner spinner_;
  StageEvent stage_;
  uint64_t generation_ = 0;
  bool active_ = false;
  bool colour_;
  bool ascii_;
};

class Progress {
 public:
  /// An absent progress.
  Progress() = default;
  /// True unless absent.
  explicit operator bool() const { return state_ != nullptr; }

  /// Reports a stage event. Before the live region runs, a "start" event
  /// (re)arms the 300 ms start timer and any other event disarms it; while
  /// it runs, the event is handed to it. Ignored after Stop.
  void Observe(const StageEvent& event) const;

  /// A writer for warnings: straight to `w` before the live region runs
  /// and after Stop, above the live region while it is shown. An absent
  /// progress returns `w` itself. The returned writer lives as long as
  /// this Progress (or any copy of it).
  platform::Writer& WarningWriter(platform::Writer& w) const;

  /// Runs `run` with the terminal to itself and returns its error. While
  /// the live region is shown, the loop clears it, runs the step on its
  /// own thread and draws again afterwards; an end of the loop before the
  /// step could run gives "progress stopped before confirmation". Before
  /// the region is drawn (or after Stop) the step runs at once, and a stage
  /// still in "start" waits its full delay again afterwards. An absent
  /// progress calls `run` directly. Events and warnings from other threads
  /// wait until the step has returned.
  Error WithPaused(const PausedStep& run) const;

  /// Stops the live region and returns once its loop has ended. Acts once;
  /// later calls return at once.
  void Stop() const;

 private:
  struct State;
  explicit Progress(std::shared_ptr<State> state) : state_(std::move(state)) {}
  friend Progress startProgress(platform::Writer& writer, ProgressConfig config, Clock& clock);

  std::shared_ptr<State> state_;
};

/// Live progress for a policy: absent under `--format plain`, `--quiet`,
/// or when ProgressEnabled(false) says no (not rich, --no-progress,
/// standard error not a terminal, TERM=dumb). Otherwise draws on the
/// policy's standard error with its colour and ASCII decisions, timed on
/// `clock` (not owned; must outlive the progress).
Progress StartProgress(const Policy& policy, Clock& clock = SteadyClock());

/// A progress drawing on `writer`, timed on `clock` (neither owned; both
/// must outlive the progress).
Progress startProgress(platform::Writer& writer, ProgressConfig config, Clock& clock = SteadyClock());

}  // namespace vestak::output
