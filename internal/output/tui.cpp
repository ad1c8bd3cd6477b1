/*
 * Runs a model's event loop and keeps its view at the bottom of the terminal output, repainted in
 * place. Run takes messages that Send queued, or timers that have come due, passes them to the
 * model's Update and schedules the command it returns. The queue, its counters and ended_ are
 * guarded by mu_; the timers and the record of what is drawn are used by the loop without that
 * lock. Other output has to call release first, so that the view is erased before the text and
 * drawn again after it.
 */
#include "internal/output/tui.hpp"

#include <algorithm>

#include "internal/platform/terminal.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/termtext/ansi.hpp"

namespace vestak::output::tui {

namespace {

constexpr std::string_view kEraseLine = "\x1b[2K";
constexpr std::string_view kCursorUp = "\x1b[1A";

// The line cut to at most `cols` terminal cells; escape sequences are kept
// and count zero. A cut line ends with a reset so no style leaks.
std::string truncateLine(std::string_view line, int cols) {
  // A width of zero or less means no cut. Cutting matters because clearRegion counts one terminal
  // row per line, and a line that wrapped would take more.
  if (cols <= 0 || termtext::LineWidth(line) <= static_cast<size_t>(cols)) return std::string(line);
  std::string out;
  size_t used = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t j = i + 2;
      while (j < line.size() && !(static_cast<unsigned char>(line[j]) >= 0x40 &&
                                  static_cast<unsigned char>(line[j]) <= 0x7E)) {
        ++j;
      }
      j = std::min(j + 1, line.size());
      out.append(line.substr(i, j - i));
      i = j;
      continue;
    }
    size_t next = line.find('\x1b', i);
    if (next == std::string_view::npos) next = line.size();
    bool full = false;
    for (std::string_view g : platform::Graphemes(line.substr(i, next - i))) {
      size_t w = platform::DisplayWidth(g);
      // A wide character is never split: with 5 columns and 4 used, a two-cell one ends the line
      // at 4.
      if (used + w > static_cast<size_t>(cols)) {
        full = true;
        break;
      }
      out.append(g);
      used += w;
    }
    if (full) break;
    i = next;
  }
  out += termtext::kReset;
  return out;
}

}  // namespace

Program::Program(std::unique_ptr<Model> model, platform::Writer& out, Clock& clock)
    : model_(std::move(model)), out_(out), clock_(clock) {}

// Blocks until the loop has taken this message, which may be before Update has handled it. The
// queue is first in, first out, so taken_ reaching seq means this message was reached. False means
// the loop ended first. Calling it on the loop's own thread would wait for itself.
bool Program::Send(Msg msg) {
  std::unique_lock lock(mu_);
  if (ended_) return false;
  const uint64_t seq = ++sent_;
  queue_.push_back(std::move(msg));
  cv_.notify_all();
  while (taken_ < seq && !ended_) clock_.Wait(lock, cv_);
  return taken_ >= seq;
}

bool Program::Println(std::string text) { return Send(PrintAbove{std::move(text)}); }

bool Program::Quit() { return Send(QuitLoop{}); }

bool Program::Ended() const {
  std::lock_guard lock(mu_);
  return ended_;
}

void Program::schedule(Cmd cmd) {
  switch (cmd.kind) {
    case Cmd::Kind::None:
      break;
    case Cmd::Kind::Quit:
      quitting_ = true;
      break;
    case Cmd::Kind::After:
      timers_.push_back(Timer{clock_.Now() + cmd.delay, timerSeq_++, std::move(cmd.msg)});
      break;
    case Cmd::Kind::Exec:
      runReleased(std::move(cmd));
      break;
  }
}

void Program::release() {
  std::string out = clearRegion();
  linesDrawn_ = 0;
  lastView_.clear();
  if (!out.empty()) (void)out_.Write(out);
}

// Runs the command on the loop's thread, so messages and timers wait until it exits. The view is
// back on screen before the model hears of the result.
void Program::runReleased(Cmd cmd) {
  release();
  Error err;
  if (cmd.exec) {
    cmd.exec->SetStdin(-1);
    cmd.exec->SetStdout(out_.Fd());
    cmd.exec->SetStderr(out_.Fd());
    err = cmd.exec->Run();
  }
  render(true);
  Msg reply = cmd.onExit ? cmd.onExit(std::move(err)) : Msg();
  if (reply.has_value()) schedule(model_->Update(reply));
}

int Program::columns() const { return platform::TerminalColumns(out_.Fd()); }

std::string Program::clearRegion() const {
  std::string out;
  if (linesDrawn_ == 0) return out;
  // Drawing leaves the cursor on the last line. For three lines this erases and moves up twice,
  // then erases the first, where the next output starts.
  out.push_back('\r');
  for (size_t i = 1; i < linesDrawn_; ++i) {
    out += kEraseLine;
    out += kCursorUp;
  }
  out += kEraseLine;
  return out;
}

void Program::render(bool force) {
  std::string view = model_->View();
  if (!force && view == lastView_) return;
  std::string out = clearRegion();
  linesDrawn_ = 0;
  if (!view.empty()) {
    const int cols = columns();
    const std::vector<std::string_view> lines = termtext::SplitLines(view);
    for (size_t i = 0; i < lines.size(); ++i) {
      // The carriage return starts each line at column one even where the terminal does not add it
      // to a line feed.
      if (i > 0) out += "\r\n";
      out += truncateLine(lines[i], cols);
    }
    linesDrawn_ = lines.size();
  }
  lastView_ = std::move(view);
  if (!out.empty()) (void)out_.Write(out);
}

void Program::Run() {
  schedule(model_->Init());
  render(true);
  while (!quitting_) {
    Msg msg;
    {
      std::unique_lock lock(mu_);
      // Leaves the wait with a queued message or a due timer, so the else branch below has a timer
      // to take. Queued messages go before due timers, and timers due together fire in the order
      // they were set.
      while (queue_.empty()) {
        if (timers_.empty()) {
          clock_.Wait(lock, cv_);
          continue;
        }
        auto earliest = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
          return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (earliest->due <= clock_.Now()) break;
        clock_.WaitUntil(lock, cv_, earliest->due);
      }
      if (!queue_.empty()) {
        msg = std::move(queue_.front());
        queue_.pop_front();
        ++taken_;
        cv_.notify_all();
      } else {
        auto earliest = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
          return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        msg = std::move(earliest->msg);
        timers_.erase(earliest);
      }
    }
    if (msg.type() == typeid(QuitLoop)) {
      quitting_ = true;
      break;
    }
    // Printed text is handled by the loop and does not reach the model.
    if (auto* print = std::any_cast<PrintAbove>(&msg)) {
      release();
      std::string out;
      std::string_view text = print->text;
      if (text.ends_with('\n')) text.remove_suffix(1);
      for (std::string_view l : termtext::SplitLines(text)) {
        out.append(l);
        out += "\r\n";
      }
      (void)out_.Write(out);
      render(true);
      continue;
    }
    schedule(model_->Update(msg));
    render(false);
  }
  // Moves below the last view, which stays on screen.
  if (linesDrawn_ > 0) (void)out_.Write("\r\n");
  // Senders still waiting wake up, see ended_ and return false.
  std::lock_guard lock(mu_);
  ended_ = true;
  queue_.clear();
  cv_.notify_all();
}

}  // namespace vestak::output::tui
