#pragma once
// A small terminal-UI loop. It owns a model, delivers messages to it one at
// a time on its own thread, runs the commands the model returns (a message
// after a delay, an external command with the terminal released, or quit),
// and redraws the model's view in place on its
// output with carriage return and erase-line. Text can be printed above the
// live region. It reads no input and installs no signal handler. Delays run
// on a Clock, and the loop and its senders block through it.

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/output/clock.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::output::tui {

/// A message for the model: any value; the model tells them apart by type.
using Msg = std::any;

/// An external command that the loop runs with the terminal released.
/// Before Run the loop hands it its streams: no input (-1) and the loop's
/// output for both output streams.
class ExecCommand {
 public:
  virtual ~ExecCommand() = default;
  virtual Error Run() = 0;
  virtual void SetStdin(int fd) = 0;
  virtual void SetStdout(int fd) = 0;
  virtual void SetStderr(int fd) = 0;
};

/// Turns the error of an external command into a message for the model;
/// an empty message delivers nothing.
using ExecCallback = std::function<Msg(Error)>;

/// What the model asks of the loop after an update.
struct Cmd {
  enum class Kind { None, Quit, After, Exec };
  Kind kind = Kind::None;
  std::chrono::nanoseconds delay{0};
  Msg msg;
  std::shared_ptr<ExecCommand> exec;
  ExecCallback onExit;

  /// Nothing to do.
  static Cmd None() { return Cmd{}; }
  /// End the loop.
  static Cmd Quit() {
    Cmd c;
    c.kind = Kind::Quit;
    return c;
  }
  /// Deliver `msg` to the model once `delay` has passed.
  static Cmd After(std::chrono::nanoseconds delay, Msg msg) {
    Cmd c;
    c.kind = Kind::After;
    c.delay = delay;
    c.msg = std::move(msg);
    return c;
  }
  /// Clear the live region and stop drawing, run `command` on the loop's
  /// thread, draw again, then hand its error to `onExit` and deliver the
  /// message that gives (if any).
  static Cmd Exec(std::shared_ptr<ExecCommand> command, ExecCallback onExit) {
    Cmd c;
    c.kind = Kind::Exec;
    c.exec = std::move(command);
    c.onExit = std::move(onExit);
    return c;
  }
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
  void runReleased(Cmd cmd);
  void release();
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
