// Live progress: the model's view and updates, and real runs on a
// pseudo-terminal.

#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "internal/output/clock_test.hpp"
#include "internal/output/progress.hpp"
#include "internal/platform/writer.hpp"
#include "test/support/pty.hpp"
#include "test/support/scoped_env.hpp"

namespace vestak::output {
namespace {

using testsupport::ScopedEnv;

using std::chrono::milliseconds;

// Total stays 0 and Item and Err stay empty, so the view of such an event is a single line until a
// test fills in details.
StageEvent Event(std::string id, std::string label, std::string_view phase) {
  StageEvent e;
  e.ID = std::move(id);
  e.Label = std::move(label);
  e.Phase = std::string(phase);
  return e;
}

TEST(ProgressModelTest, ViewShowsMarkLabelAndDetails) {
  ProgressModel m(false, false);
  StageEvent e = Event("write", "Writing files", kPhaseStart);
  m.SetStage(e);
  // The model was never made active, so the mark is the resting star and not a spinner frame.
  EXPECT_EQ(m.View(), "*  Writing files");

  e.Current = 2;
  e.Total = 5;
  e.Item = "README.md";
  m.SetStage(e);
  EXPECT_EQ(m.View(), "*  Writing files\n   2 of 5 \u00b7 README.md");

  e.Phase = "error";
  // Current is still 2, but a Total of 0 alone drops the count from the details; the item set
  // earlier stays and the error comes after it.
  e.Total = 0;
  e.Err = Error::New("disk full");
  m.SetStage(e);
  EXPECT_EQ(m.View(), "!  Writing files\n   README.md \u00b7 disk full");

  m.SetStage(Event("write", "Writing files", kPhaseComplete));
  EXPECT_EQ(m.View(), "ok  Writing files");

  m.SetStage(Event("write", "", kPhaseStart));
  EXPECT_EQ(m.View(), "") << "an empty label shows nothing";
}

TEST(ProgressModelTest, ColourAndSpinnerFrames) {
  ProgressModel coloured(true, false);
  coloured.SetStage(Event("a", "A", kPhaseStart));
  // Only the mark is styled: the reset comes before the two spaces, so the label keeps the
  // terminal's own colour.
  EXPECT_EQ(coloured.View(), "\x1b[1;36m*\x1b[0m  A");
  coloured.SetActive(true);
  EXPECT_EQ(coloured.View(), "\x1b[1;36m\u280b\x1b[0m  A");
  // SetStage leaves the active flag alone, unlike a StageEvent passed to Update. The model is
  // therefore still active here, which shows that the finished marks win over the spinner frame.
  coloured.SetStage(Event("a", "A", kPhaseComplete));
  EXPECT_EQ(coloured.View(), "\x1b[1;32mok\x1b[0m  A");
  coloured.SetStage(Event("a", "A", kPhaseError));
  EXPECT_EQ(coloured.View(), "\x1b[1;31m!\x1b[0m  A");

  ProgressModel ascii(false, true);
  ascii.SetStage(Event("a", "A", kPhaseStart));
  ascii.SetActive(true);
  EXPECT_EQ(ascii.View(), "|  A");
  EXPECT_EQ(ascii.spinner().frames, (std::vector<std::string>{"|", "/", "-", "\\"}));
  EXPECT_EQ(ascii.spinner().interval, milliseconds(100));
  StageEvent e = Event("a", "A", kPhaseStart);
  e.Item = "x";
  ascii.SetStage(e);
  EXPECT_EQ(ascii.View(), "|  A\n   x") << "ASCII mode still joins details with a middle dot";

  ProgressModel unicode(false, false);
  EXPECT_EQ(unicode.spinner().frames.size(), 10u);
  EXPECT_EQ(unicode.spinner().interval, std::chrono::nanoseconds(83'333'333));
}

// Colour is off, so an escape byte in the view could only come from the event's text. Label, item
// and error each carry a control or direction character, because View escapes the three
// separately.
TEST(ProgressModelTest, HostileTextIsEscaped) {
  ProgressModel m(false, false);
  StageEvent e = Event("x", "Label \x1b[2J\u202e", kPhaseError);
  e.Item = "item\u009b";
  e.Err = Error::New("bad\x07");
  m.SetStage(e);
  EXPECT_EQ(m.View(), "!  Label \\x1b[2J\\u202e\n   item\\u009b \u00b7 bad\\x07");
}

// Plays the loop by hand: each command Update returns is inspected and its message fed back in, so
// the order of messages is exact and no time has to pass.
TEST(ProgressModelTest, StartEventsArmActivationAndLateMessagesAreIgnored) {
  ProgressModel m(false, false);
  tui::Cmd c = m.Update(Event("a", "A", kPhaseStart));
  ASSERT_EQ(c.kind, tui::Cmd::Kind::After);
  EXPECT_EQ(c.delay, kProgressDelay);
  auto* act = std::any_cast<ProgressModel::ActivateSpinner>(&c.msg);
  ASSERT_NE(act, nullptr);
  EXPECT_EQ(act->id, "a");
  EXPECT_FALSE(m.active());

  // A newer start of the same stage makes the first activation stale.
  ProgressModel::ActivateSpinner stale = *act;
  // The generation goes from 1 to 2 here, so the saved activation no longer matches although its
  // stage ID does.
  tui::Cmd again = m.Update(Event("a", "A", kPhaseStart));
  EXPECT_EQ(m.Update(stale).kind, tui::Cmd::Kind::None);
  EXPECT_FALSE(m.active());

  tui::Cmd tick = m.Update(again.msg);
  EXPECT_TRUE(m.active());
  ASSERT_EQ(tick.kind, tui::Cmd::Kind::After);
  auto first = std::any_cast<ProgressModel::SpinnerTick>(tick.msg);
  // This tick carries tag 0 and raises the spinner's tag to 1. Sending it again below fails on the
  // tag, while the follow-up in next carries 1 and moves the frame to 2.
  tui::Cmd next = m.Update(first);
  EXPECT_EQ(m.spinner().frame, 1u);
  EXPECT_EQ(m.Update(first).kind, tui::Cmd::Kind::None) << "a tick of an old chain does not advance";
  EXPECT_EQ(m.spinner().frame, 1u);
  m.Update(next.msg);
  EXPECT_EQ(m.spinner().frame, 2u);

  EXPECT_EQ(m.Update(Event("a", "A", kPhaseComplete)).kind, tui::Cmd::Kind::None);
  EXPECT_FALSE(m.active());
  EXPECT_EQ(m.Update(ProgressModel::StopProgress{}).kind, tui::Cmd::Kind::Quit);
}

// Standard output and standard error on two pseudo-terminals.
class TerminalProgressTest : public ::testing::Test {
 protected:
  // The policy's decisions depend on the environment, so it is fixed here and not taken from the
  // machine running the tests.
  void SetUp() override {
    env_.Set("TERM", "xterm-256color");
    env_.Set("NO_COLOR", nullptr);
    env_.Set("LC_ALL", "C.UTF-8");
  }
  Policy Make(std::vector<Option> options = {}) { return Policy::New(&outW_, &errW_, "auto", options); }

  // A progress keeps references to the clock and the writer. As fixture members they outlive it,
  // since each test holds its progress in a local variable.
  ManualClock clock_;
  ScopedEnv env_;
  testsupport::PseudoTerminal outPty_{80};
  testsupport::PseudoTerminal errPty_{80};
  // Members are set up in the order they are declared, so the terminals must stand above the
  // writers that take their descriptors.
  platform::FdWriter outW_{outPty_.fd()};
  platform::FdWriter errW_{errPty_.fd()};
};

// Accepts any of the ten Unicode frames, so a test need not know which of them were drawn.
bool HasSpinnerFrame(const std::string& s) {
  for (const char* f : {"\u280b", "\u2819", "\u2839", "\u2838", "\u283c", "\u2834", "\u2826", "\u2827", "\u2807",
                        "\u280f"}) {
    if (s.find(f) != std::string::npos) return true;
  }
  return false;
}

// Follows one region through its whole life: the start timer comes due at 300 ms, the warning is
// written at 650 ms and the second stage arrives at 750 ms, when the loop is already running.
TEST_F(TerminalProgressTest, LongStageShowsSpinnerLabelAndWarningAbove) {
  Progress progress = StartProgress(Make(), clock_);
  ASSERT_TRUE(progress);
  platform::Writer& warn = progress.WarningWriter(errW_);
  EXPECT_NE(&warn, &errW_);

  progress.Observe(Event("auth", "Checking login", kPhaseStart));
  clock_.WaitForSleepers(1);  // the start timer
  clock_.Advance(milliseconds(150));
  EXPECT_EQ(errPty_.ReadAvailable(), "") << "nothing is drawn before 300 ms";

  clock_.Advance(milliseconds(150));
  clock_.WaitForSleepers(1);  // the loop, waiting for the spinner's next frame
  clock_.Advance(milliseconds(350));
  ASSERT_TRUE(warn.Write("warning: slow network\n").ok());
  clock_.Advance(milliseconds(100));

  StageEvent write = Event("write", "Writing files", kPhaseStart);
  write.Current = 2;
  write.Total = 5;
  write.Item = "README.md";
  // The loop is running, so this goes to the model at once and the region changes without another
  // start delay.
  progress.Observe(write);
  write.Phase = "error";
  write.Err = Error::New("disk full");
  progress.Observe(write);
  // Stop returns after the loop has ended, so the output read below is complete.
  progress.Stop();
  progress.Stop();  // a second call returns at once

  const std::string drawn = errPty_.ReadAvailable();
  EXPECT_TRUE(HasSpinnerFrame(drawn)) << drawn;
  size_t label = drawn.find("Checking login");
  size_t warning = drawn.find("warning: slow network");
  ASSERT_NE(label, std::string::npos) << drawn;
  ASSERT_NE(warning, std::string::npos) << drawn;
  EXPECT_LT(label, warning);
  // Searching from the warning's position finds a later drawing of the label, not the first one.
  EXPECT_NE(drawn.find("Checking login", warning), std::string::npos) << "the region is redrawn under the warning";
  EXPECT_NE(drawn.find("\r\x1b[2K"), std::string::npos) << "redrawn in place";
  EXPECT_NE(drawn.find("\x1b[1;31m!\x1b[0m  Writing files"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("   2 of 5 \u00b7 README.md \u00b7 disk full"), std::string::npos) << drawn;

  // After Stop, events are ignored and warnings go straight through.
  progress.Observe(Event("late", "Late stage", kPhaseStart));
  ASSERT_TRUE(warn.Write("after\n").ok());
  clock_.Advance(milliseconds(400));
  // The terminal turns the newline into carriage return and newline. Nothing else may show, even
  // though 400 ms is longer than the start delay.
  EXPECT_EQ(errPty_.ReadAvailable(), "after\r\n");
}

TEST_F(TerminalProgressTest, QuickStagesDrawNothing) {
  Progress progress = StartProgress(Make(), clock_);
  ASSERT_TRUE(progress);
  platform::Writer& warn = progress.WarningWriter(errW_);
  for (const char* id : {"repository", "auth", "write"}) {
    progress.Observe(Event(id, id, kPhaseStart));
    // Each stage ends 60 ms after its start, and its complete event disarms the timer well before
    // 300 ms, so it doesn't matter whether the timer's thread has reached its wait yet.
    clock_.Advance(milliseconds(60));
    progress.Observe(Event(id, id, kPhaseComplete));
  }
  ASSERT_TRUE(warn.Write("warning: as written\n").ok());
  // Longer than the start delay, so a timer left armed by one of the stages would show itself
  // here.
  clock_.Advance(milliseconds(450));
  progress.Stop();
  EXPECT_EQ(errPty_.ReadAvailable(), "warning: as written\r\n");
}

TEST_F(TerminalProgressTest, RepeatedStartsKeepResettingTheDelay) {
  Progress progress = StartProgress(Make(), clock_);
  ASSERT_TRUE(progress);
  // 480 ms in all: without the reset the region would appear at 300 ms.
  for (int i = 0; i < 8; ++i) {
    StageEvent e = Event("labels", "Writing labels", kPhaseStart);
    e.Current = i;
    e.Total = 8;
    progress.Observe(e);
    clock_.WaitForSleepers(1);  // the start timer, re-armed
    clock_.Advance(milliseconds(60));
  }
  EXPECT_EQ(errPty_.ReadAvailable(), "");
  // The last start came at 420 ms and would be due at 720 ms; this event, at 480 ms, disarms it.
  progress.Observe(Event("labels", "Writing labels", kPhaseComplete));
  progress.Stop();
  EXPECT_EQ(errPty_.ReadAvailable(), "");
}

TEST_F(TerminalProgressTest, NoProgressWhereItMustNotRun) {
  platform::StringWriter buffer;
  struct Case {
    const char* name;
    const char* term;
    Policy policy;
  };
  std::vector<Case> cases;
  cases.push_back({"TERM=dumb", "dumb", Make()});
  cases.push_back({"--no-progress", "xterm", Make({WithNoProgress(true)})});
  cases.push_back({"--quiet", "xterm", Make({WithQuiet(true)})});
  cases.push_back({"--format plain", "xterm", Policy::New(&outW_, &errW_, "plain")});
  cases.push_back({"stderr not a terminal", "xterm", Policy::New(&outW_, &buffer, "auto")});
  cases.push_back({"stdout not a terminal", "xterm", Policy::New(&buffer, &errW_, "auto")});
  for (Case& c : cases) {
    // The policies were built above under the TERM from SetUp, so the dumb case holds only because
    // TERM is looked at again when the progress is started.
    env_.Set("TERM", c.term);
    Progress progress = StartProgress(c.policy, clock_);
    EXPECT_FALSE(progress) << c.name;
    // Comparing addresses shows that the caller's own writer comes back, not a wrapper around it.
    EXPECT_EQ(&progress.WarningWriter(errW_), &errW_) << c.name;
    progress.Observe(Event("auth", "Checking login", kPhaseStart));
    clock_.Advance(milliseconds(350));
    progress.Stop();
    EXPECT_EQ(errPty_.ReadAvailable(), "") << c.name;
  }
  EXPECT_EQ(buffer.str(), "");
}

TEST(ProgressTest, AbsentProgressAcceptsEveryCall) {
  Progress absent;
  platform::StringWriter w;
  EXPECT_EQ(&absent.WarningWriter(w), &w);
  absent.Observe(Event("a", "A", kPhaseStart));
  absent.Stop();
  absent.Stop();
}

// Covers the two ways out: a Stop while the timer is still armed, and a destructor that has to do
// the stopping itself.
TEST(ProgressTest, StopWithoutALoopAndDestructionWithoutStop) {
  ManualClock clock;
  platform::StringWriter w;
  {
    Progress p = startProgress(w, ProgressConfig{true, false, true}, clock);
    p.Observe(Event("a", "A", kPhaseStart));
    p.Stop();
    // Passes the 300 ms at which the timer would have fired had Stop not cancelled it.
    clock.Advance(milliseconds(350));
  }
  EXPECT_EQ(w.str(), "") << "a stopped progress never starts its loop";
  {
    Progress p = startProgress(w, ProgressConfig{true, false, true}, clock);
    p.Observe(Event("a", "A", kPhaseStart));
    clock.WaitForSleepers(1);  // the start timer
    clock.Advance(milliseconds(400));
    // Dropped while running: the loop is stopped and joined.
  }
  // Leaving the scope has joined the loop's thread, so nothing writes to the buffer any more.
  EXPECT_NE(w.str().find("A"), std::string::npos);
}

TEST(ProgressTest, LineAppearsAtTheDelayAndSpinnerTurnsAtItsInterval) {
  ManualClock clock;
  platform::StringWriter w;
  Progress p = startProgress(w, ProgressConfig{true, false, false}, clock);
  const std::chrono::nanoseconds interval = UnicodeSpinner().interval;
  p.Observe(Event("a", "A", kPhaseStart));
  clock.WaitForSleepers(1);  // the start timer

  // One nanosecond short of the deadline. The timer fires once the time is no longer before due_,
  // so the next nanosecond is exactly enough.
  clock.Advance(kProgressDelay - std::chrono::nanoseconds(1));
  EXPECT_EQ(w.str(), "");
  clock.Advance(std::chrono::nanoseconds(1));
  clock.WaitForSleepers(1);  // the loop, waiting for the next frame
  EXPECT_EQ(w.str(), "\u280b  A");

  clock.Advance(interval - std::chrono::nanoseconds(1));
  EXPECT_EQ(w.str(), "\u280b  A");
  clock.Advance(std::chrono::nanoseconds(1));
  // The first drawing has nothing to clear; each redraw starts with a carriage return and an erase
  // of the line.
  EXPECT_EQ(w.str(), "\u280b  A\r\x1b[2K\u2819  A");
  // Two intervals in one advance still give two frames, since each accepted tick schedules the
  // next one.
  clock.Advance(interval * 2);
  EXPECT_EQ(w.str(), "\u280b  A\r\x1b[2K\u2819  A\r\x1b[2K\u2839  A\r\x1b[2K\u2838  A");
  p.Stop();
  // Stopping leaves the last view on screen and ends its line, so later output starts on a fresh
  // one.
  EXPECT_EQ(w.str(), "\u280b  A\r\x1b[2K\u2819  A\r\x1b[2K\u2839  A\r\x1b[2K\u2838  A\r\n");
}

// Observe arms the timer only when animate is set, and the loop is started only from the timer's
// callback, so events alone draw nothing.
TEST(ProgressTest, WithoutAnimationNothingStarts) {
  ManualClock clock;
  platform::StringWriter w;
  Progress p = startProgress(w, ProgressConfig{false, false, true}, clock);
  p.Observe(Event("a", "A", kPhaseStart));
  clock.Advance(milliseconds(350));
  p.Stop();
  EXPECT_EQ(w.str(), "");
}

TEST(ProgressPauseTest, AbsentOrIdleProgressRunsTheStepAtOnce) {
  // Absent, stopped, and armed-but-not-drawn progress: the step runs on the
  // calling thread and its result comes back as it is.
  ManualClock clock;
  platform::StringWriter w;
  Progress stopped = startProgress(w, ProgressConfig{true, false, true}, clock);
  stopped.Stop();
  // This progress has seen no event, so the stage that WithPaused passes back to Observe has an
  // empty phase and arms nothing.
  Progress idle = startProgress(w, ProgressConfig{true, false, true}, clock);
  // The null pointer stands for the absent progress made inside the loop.
  for (const Progress* p : std::vector<const Progress*>{nullptr, &stopped, &idle}) {
    Progress absent;
    const Progress& progress = p ? *p : absent;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    EXPECT_TRUE(progress.WithPaused([&] {
      ranOn = std::this_thread::get_id();
      return Error();
    }).ok());
    EXPECT_EQ(ranOn, caller);
    EXPECT_EQ(progress.WithPaused([] { return Error::New("declined"); }).Message(), "declined");
  }
  idle.Stop();
  EXPECT_EQ(w.str(), "");
}

// The start at 0 ms would be due at 300 ms. The step at 200 ms moves that to 500 ms, so nothing
// shows at 400 ms and the region appears with the last 100 ms.
TEST(ProgressPauseTest, AStepBeforeTheRegionIsDrawnRestartsTheDelay) {
  ManualClock clock;
  platform::StringWriter w;
  Progress p = startProgress(w, ProgressConfig{true, false, true}, clock);
  p.Observe(Event("a", "A", kPhaseStart));
  clock.WaitForSleepers(1);  // the start timer
  clock.Advance(milliseconds(200));
  EXPECT_TRUE(p.WithPaused([] { return Error(); }).ok());
  clock.WaitForSleepers(1);  // the timer, armed again
  clock.Advance(milliseconds(200));
  EXPECT_EQ(w.str(), "") << "the stage's delay counts from the end of the step";
  clock.Advance(milliseconds(100));
  clock.WaitForSleepers(1);  // the loop
  EXPECT_EQ(w.str(), "|  A");
  p.Stop();
}

TEST(ProgressPauseTest, TheLoopReleasesTheTerminalForTheStepAndDrawsAgain) {
  ManualClock clock;
  platform::StringWriter w;
  Progress p = startProgress(w, ProgressConfig{true, false, true}, clock);
  p.Observe(Event("a", "A", kPhaseStart));
  clock.WaitForSleepers(1);
  clock.Advance(kProgressDelay);
  clock.WaitForSleepers(1);  // the loop, waiting for the next frame
  ASSERT_EQ(w.str(), "|  A");

  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ranOn;
  std::string shownBefore;
  Error err = p.WithPaused([&] {
    // Written on the loop's thread and read by the caller after WithPaused returns; the reply's
    // mutex orders the two, so plain variables will do.
    ranOn = std::this_thread::get_id();
    shownBefore = w.str();
    (void)w.Write("Proceed? ");
    return Error::New("declined");
  });
  EXPECT_EQ(err.Message(), "declined");
  EXPECT_NE(ranOn, caller) << "the step runs on the loop's thread";
  EXPECT_EQ(shownBefore, "|  A\r\x1b[2K") << "the region is cleared before the step";
  // The clock stands still during the step, so the same frame returns, and with the region already
  // cleared no second erase comes before it.
  EXPECT_EQ(w.str(), "|  A\r\x1b[2KProceed? |  A") << "and drawn again after it";

  // A second pause shows that the loop outlived the first and that the used reply was replaced by
  // a new one.
  EXPECT_TRUE(p.WithPaused([] { return Error(); }).ok());
  p.Stop();
}

TEST(ProgressPauseTest, TheReplyIsTheFirstAnswerOrTheLoopsEnd) {
  ManualClock clock;
  {
    PromptReply reply;
    reply.End();
    EXPECT_EQ(reply.Await(clock).Message(), "progress stopped before confirmation");
  }
  {
    PromptReply reply;
    reply.Put(Error::New("declined"));
    reply.End();
    // Comes after both an answer and the end, and must change nothing: the first answer stays.
    reply.Put(Error::New("later"));
    EXPECT_EQ(reply.Await(clock).Message(), "declined");
  }
  {
    PromptReply reply;
    // An empty Error still fills the optional, which is how success is told apart from no answer
    // yet.
    reply.Put(Error());
    EXPECT_TRUE(reply.Await(clock).ok());
  }
  {
    // A reader waiting when the loop ends is woken with the error.
    PromptReply reply;
    std::thread loop([&] {
      // Holds End back until Await is asleep on the clock; otherwise End could come first and the
      // wake-up would go untested.
      clock.WaitForSleepers(1);
      reply.End();
    });
    EXPECT_EQ(reply.Await(clock).Message(), "progress stopped before confirmation");
    loop.join();
  }
}

}  // namespace
}  // namespace vestak::output
