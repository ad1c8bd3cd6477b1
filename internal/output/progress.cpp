/*
 * Draws the live region with two helper threads: the timer's, which waits out the start delay, and
 * the loop's, which draws and runs paused steps. Until the region appears, an event or a pause
 * raises State's generation, which makes earlier timer callbacks void; activate() then builds the
 * model from the latest stage and starts the loop. From there on events, warnings and prompts
 * reach the loop through the program. State::mu orders the callers and may be held while waiting
 * for the loop, so the loop's thread must keep to replyMu.
 */
#include "internal/output/progress.hpp"

#include <condition_variable>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "internal/termtext/ansi.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::output {

namespace {

// A one-shot timer on a clock that can be re-armed and cancelled. Its
// callback runs on a thread of the timer's own that exists only while the
// timer is armed; cancelling never waits for a callback that is already
// running.
class StartTimer {
 public:
  StartTimer(Clock& clock, std::function<void(uint64_t)> fire) : clock_(clock), fire_(std::move(fire)) {}
  ~StartTimer() { Shutdown(); }

  // A repeated call replaces the deadline and the generation, so the latest one counts. If the
  // thread is still up, even inside the callback, loop() finds armed_ set and waits for the new
  // time; otherwise a fresh thread is started.
  void Arm(std::chrono::nanoseconds delay, uint64_t generation) {
    std::lock_guard lock(mu_);
    if (shutdown_) return;
    armed_ = true;
    due_ = clock_.Now() + delay;
    generation_ = generation;
    if (!running_) {
      // A thread that cleared `running_` has released the lock for good.
      if (thread_.joinable()) thread_.join();
      running_ = true;
      thread_ = std::thread([this] { loop(); });
    }
    cv_.notify_all();
  }

  void Cancel() {
    std::lock_guard lock(mu_);
    armed_ = false;
    cv_.notify_all();
  }

  void Shutdown() {
    {
      std::lock_guard lock(mu_);
      shutdown_ = true;
      armed_ = false;
      cv_.notify_all();
    }
    // The lock is given up before the join because loop() needs it to finish.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

 private:
  void loop() {
    std::unique_lock lock(mu_);
    while (!shutdown_ && armed_) {
      if (clock_.Now() < due_) {
        clock_.WaitUntil(lock, cv_, due_);
        continue;
      }
      armed_ = false;
      uint64_t generation = generation_;
      // The callback takes State::mu, and Observe calls Arm and Cancel with that mutex held, so
      // keeping mu_ here could deadlock. The generation is copied first because Arm may change it
      // meanwhile.
      lock.unlock();
      fire_(generation);
      lock.lock();
    }
    running_ = false;
  }

  Clock& clock_;
  std::function<void(uint64_t)> fire_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool armed_ = false;
  bool running_ = false;
  bool shutdown_ = false;
  Clock::time_point due_;
  uint64_t generation_ = 0;
  std::thread thread_;
};

// A paused step, run by the loop with the terminal released.
class promptCommand final : public tui::ExecCommand {
 public:
  explicit promptCommand(PausedStep run) : run_(std::move(run)) {}
  Error Run() override { return run_ ? run_() : Error(); }
  void SetStdin(int) override {}
  void SetStdout(int) override {}
  void SetStderr(int) override {}

 private:
  PausedStep run_;
};

}  // namespace

void PromptReply::Put(Error err) {
  std::lock_guard lock(mu_);
  // An answer after End is dropped too, so a late step can't change what the reader was told.
  if (!err_ && !ended_) err_ = std::move(err);
  cv_.notify_all();
}

void PromptReply::End() {
  std::lock_guard lock(mu_);
  ended_ = true;
  cv_.notify_all();
}

Error PromptReply::Await(Clock& clock) {
  std::unique_lock lock(mu_);
  while (!err_ && !ended_) clock.Wait(lock, cv_);
  if (err_) return std::move(*err_);
  return Error::New("progress stopped before confirmation");
}

Spinner UnicodeSpinner() {
  return Spinner{{"\u280b", "\u2819", "\u2839", "\u2838", "\u283c", "\u2834", "\u2826", "\u2827", "\u2807",
                  "\u280f"},
                 std::chrono::nanoseconds(83'333'333)};
}

Spinner ASCIISpinner() {
  return Spinner{{"|", "/", "-", "\\"}, std::chrono::milliseconds(100)};
}

ProgressModel::ProgressModel(bool colour, bool ascii)
    : spinner_(ascii ? ASCIISpinner() : UnicodeSpinner()), colour_(colour), ascii_(ascii) {}

tui::Cmd ProgressModel::tick() { return tui::Cmd::After(spinner_.interval, SpinnerTick{spinner_.tag}); }

tui::Cmd ProgressModel::Init() { return active_ ? tick() : tui::Cmd::None(); }

tui::Cmd ProgressModel::Update(const tui::Msg& msg) {
  if (auto* t = std::any_cast<SpinnerTick>(&msg)) {
    // Accepting a tick raises the tag, so only the tick scheduled below matches: once tag 0 is
    // taken the tag is 1, and a second tick with 0 does nothing. A tick that finds the model
    // inactive ends its chain.
    if (!active_ || t->tag != spinner_.tag) return tui::Cmd::None();
    spinner_.frame = (spinner_.frame + 1) % spinner_.frames.size();
    ++spinner_.tag;
    return tick();
  }
  if (std::any_cast<StopProgress>(&msg) != nullptr) return tui::Cmd::Quit();
  if (auto* p = std::any_cast<ProgressPrompt>(&msg)) {
    return tui::Cmd::Exec(std::make_shared<promptCommand>(p->run), [done = p->done](Error err) -> tui::Msg {
      if (done) done->Put(std::move(err));
      return {};
    });
  }
  if (auto* a = std::any_cast<ActivateSpinner>(&msg)) {
    // Stale activations fall out here: a newer start has raised generation_, and a finished stage
    // fails the phase check.
    if (a->id == stage_.ID && a->generation == generation_ && stage_.Phase == kPhaseStart) {
      active_ = true;
      return tick();
    }
    return tui::Cmd::None();
  }
  if (auto* ev = std::any_cast<StageEvent>(&msg)) {
    stage_ = *ev;
    active_ = false;
    if (stage_.Phase == kPhaseComplete || stage_.Phase == kPhaseError) return tui::Cmd::None();
    ++generation_;
    return tui::Cmd::After(kProgressDelay, ActivateSpinner{stage_.ID, generation_});
  }
  return tui::Cmd::None();
}

std::string ProgressModel::View() const {
  std::string mark = active_ ? spinner_.frames[spinner_.frame] : "*";
  std::string_view colour = kCyan;
  if (stage_.Phase == kPhaseComplete) {
    mark = "ok";
    colour = kGreen;
  } else if (stage_.Phase == kPhaseError) {
    mark = "!";
    colour = kRed;
  }
  // Escaping comes before styling, so the colour sequences added below stay intact while control
  // characters in the text become visible.
  const std::string label = termtext::EscapeControlText(stage_.Label);
  if (label.empty()) return "";
  if (colour_) mark = termtext::Style().Bold().Foreground(colour).Render(mark);
  std::string view = mark + "  " + label;
  std::vector<std::string> details;
  if (stage_.Total > 0) details.push_back(fmt::format("{} of {}", stage_.Current, stage_.Total));
  if (!stage_.Item.empty()) details.push_back(termtext::EscapeControlText(stage_.Item));
  if (stage_.Err) details.push_back(termtext::EscapeControlText(stage_.Err.Message()));
  if (!details.empty()) view += "\n   " + fmt::format("{}", fmt::join(details, " \u00b7 "));
  return view;
}

struct Progress::State {
  State(platform::Writer& w, ProgressConfig c, Clock& k)
      : writer(w),
        config(c),
        clock(k),
        timer(k, [this](uint64_t g) { activate(g); }),
        doneFuture(done.get_future().share()) {}

  // After stop() no new loop can start. The timer's thread is joined next because activate()
  // writes loop. The loop's thread still needs its join: it sets done from inside, before it has
  // returned.
  ~State() {
    stop();
    timer.Shutdown();
    if (loop.joinable()) loop.join();
  }

  void activate(uint64_t gen) {
    std::lock_guard lock(mu);
    // Cancel may come too late to hold back a callback, so the number decides: armed with 1, a
    // complete event makes it 2, and activate(1) does nothing.
    if (stopped || program || generation != gen) return;
    auto model = std::make_unique<ProgressModel>(config.colour, config.ascii);
    model->SetStage(stage);
    model->SetActive(true);
    program = std::make_shared<tui::Program>(std::move(model), writer, clock);
    loop = std::thread([prog = program, this] {
      prog->Run();
      {
        std::lock_guard lock(replyMu);
        loopEnded = true;
        if (reply) reply->End();
      }
      done.set_value();
    });
  }

  // Hands `run` to the running loop and waits for its answer. Called with
  // `mu` held.
  Error prompt(const PausedStep& run) {
    auto answer = std::make_shared<PromptReply>();
    {
      // Under replyMu either loopEnded is already seen here, or the loop's thread finds reply when
      // it ends. Both paths end the answer, so Await can't hang on a loop that is gone.
      std::lock_guard lock(replyMu);
      if (loopEnded) answer->End();
      reply = answer;
    }
    if (!program->Send(ProgressModel::ProgressPrompt{run, answer})) answer->End();
    Error err = answer->Await(clock);
    std::lock_guard lock(replyMu);
    reply.reset();
    return err;
  }

  void stop() {
    // A second caller arriving meanwhile is held by call_once until the first has seen the loop
    // end.
    std::call_once(once, [this] {
      std::lock_guard lock(mu);
      stopped = true;
      timer.Cancel();
      if (program) {
        program->Send(ProgressModel::StopProgress{});
        doneFuture.wait();
      }
    });
  }

  std::mutex mu;
  // Null until the region first appears, then kept, even after Stop.
  std::shared_ptr<tui::Program> program;
  platform::Writer& writer;
  ProgressConfig config;
  Clock& clock;
  StartTimer timer;
  uint64_t generation = 0;
  StageEvent stage;
  bool stopped = false;
  std::promise<void> done;
  std::shared_future<void> doneFuture;
  std::once_flag once;
  std::thread loop;
  // A list, because callers hold references to its elements and adding to a list doesn't move
  // them.
  std::list<platform::FuncWriter> warningWriters;
  // The answer a paused step is awaited on, and whether the loop has
  // ended; shared with the loop's thread, which never takes `mu`.
  std::mutex replyMu;
  std::shared_ptr<PromptReply> reply;
  bool loopEnded = false;
};

void Progress::Observe(const StageEvent& event) const {
  if (!state_) return;
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (s.stopped) return;
  s.stage = event;
  if (s.program) {
    s.program->Send(event);
    return;
  }
  ++s.generation;
  s.timer.Cancel();
  if (s.config.animate && event.Phase == kPhaseStart) s.timer.Arm(kProgressDelay, s.generation);
}

platform::Writer& Progress::WarningWriter(platform::Writer& w) const {
  if (!state_) return w;
  State* s = state_.get();
  std::lock_guard lock(s->mu);
  // The writer is stored in State itself, so it captures a bare pointer; an owning one would keep
  // State alive for ever.
  return s->warningWriters.emplace_back([s, &w](std::string_view data) -> Error {
    std::lock_guard inner(s->mu);
    if (!s->program || s->stopped) return w.Write(data);
    s->program->Println(std::string(data));
    return Error();
  });
}

Error Progress::WithPaused(const PausedStep& run) const {
  if (!state_) return run ? run() : Error();
  State& s = *state_;
  StageEvent kept;
  bool looping = false;
  Error result;
  {
    std::lock_guard lock(s.mu);
    // The lock is held through the step, so a timer callback already under way waits and then
    // finds its generation outdated.
    ++s.generation;
    s.timer.Cancel();
    kept = s.stage;
    // Remembered for after the unlock, since Observe locks mu itself and one thread can't take a
    // std::mutex twice.
    looping = s.program != nullptr;
    if (!looping || s.stopped) {
      result = run ? run() : Error();
    } else {
      result = s.prompt(run);
    }
  }
  // Before the region is drawn, a stage still in "start" gets its delay
  // again from now on.
  if (!looping) Observe(kept);
  return result;
}

void Progress::Stop() const {
  if (state_) state_->stop();
}

Progress startProgress(platform::Writer& writer, ProgressConfig config, Clock& clock) {
  return Progress(std::make_shared<Progress::State>(writer, config, clock));
}

Progress StartProgress(const Policy& policy, Clock& clock) {
  if (policy.format() == kFormatPlain || !policy.ProgressEnabled(false) || policy.quiet()) return Progress();
  return startProgress(policy.Stderr(), ProgressConfig{/*animate=*/true, policy.colourEnabled(), policy.ascii()},
                       clock);
}

}  // namespace vestak::output
