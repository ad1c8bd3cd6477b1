#pragma once
// A small terminal-UI loop. It owns a model, delivers messages to it one at
// a time on its own thread, runs the commands the model returns (a message
// after a delay, or quit), and redraws the model's view in place on its
// output with carriage return and erase-line. Text can be printed above the
// live region. It reads no input and installs no signal handler. Delays run
// on a Clock, and the loop and its senders block through it.

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/output/clock.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::output::tui {

/// A message for the model: any value; the model tells them apart by type.
using Msg = std::any;

/// What the model asks of the loop after an update.
struct Cmd {
  enum class Kind { None, Quit, After };
  Kind kind = Kind::None;
  std::chrono::nanoseconds delay{0};
  Msg msg;

  /// Nothing to do.
  static Cmd None() { return Cmd{}; }
  /// End the loop.
  static Cmd Quit() { return Cmd{Kind::Quit, {}, {}}; }
  /// Deliver `msg` to the model once `delay` has passed.
  static Cmd After(std::chrono::nanoseconds delay, Msg msg) { return Cmd{Kind::After, delay, std::move(msg)}; }
};

class Model {
 public:
  virtual ~Model() = default;
  /// The first command, run when the loop starts.
  virtual Cmd Init() = 0;
  /// Handles one message.
  virtual Cmd Update(const Msg& msg) = 0;
  /// The text of the live region (lines separated by line feeds; empty
  /// draws nothing).
  virtual std::string View() const = 0;
};

class Program {
 public:
  /// A loop over the model writing to `out`, timing delays on `clock`
  /// (neither owned; both must outlive the loop).
  Program(std::unique_ptr<Model> model, platform::Writer& out, Clock& clock = SteadyClock());
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  /// Runs the loop on the calling thread until the model or Quit ends it.
  /// The last view stays on the terminal, followed by a line feed. Write
  /// errors are ignored. Call once.
  void Run();

  /// Hands a message to the loop and waits until the loop has taken it or
  /// has ended; false when it ended without taking it. May be called
  /// before Run starts (the message waits for the loop).
  bool Send(Msg msg);
  /// Prints the text above the live region, one terminal line per line
  /// (a final line feed is dropped). Waits like Send.
  bool Println(std::string text);
  /// Asks the loop to end. Waits like Send.
  bool Quit();

  /// True once Run has returned.
  bool Ended() const;

 private:
  struct Timer {
    Clock::time_point due;
    uint64_t seq;
    Msg msg;
  };
  struct PrintAbove {
    std::string text;
  };
  struct QuitLoop {};

  void schedule(Cmd cmd);
  void render(bool force);
  std::string clearRegion() const;
  int columns() const;

  std::unique_ptr<Model> model_;
  platform::Writer& out_;
  Clock& clock_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Msg> queue_;
  uint64_t sent_ = 0;
  uint64_t taken_ = 0;
  bool ended_ = false;

  // Loop thread only.
  std::vector<Timer> timers_;
  uint64_t timerSeq_ = 0;
  bool quitting_ = false;
  std::string lastView_;
  size_t linesDrawn_ = 0;
};

}  // namespace vestak::output::tui
