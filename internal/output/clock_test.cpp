// The manual clock the progress tests run on: time passes only through
// Advance, and every wait due within it fires at its own time.

#include "internal/output/clock_test.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vestak::output {
namespace {

using std::chrono::milliseconds;

// A thread that waits `count` times for `step` after the last wake (as a
// spinner does) and records the time it woke at.
class Ticker {
 public:
  Ticker(Clock& clock, milliseconds step, int count)
      : thread_([this, &clock, step, count] {
          std::unique_lock lock(mu_);
          for (int i = 0; i < count; ++i) {
            const Clock::time_point due = clock.Now() + step;
            while (clock.Now() < due) clock.WaitUntil(lock, cv_, due);
            woke_.push_back(clock.Now());
          }
        }) {}
  ~Ticker() { thread_.join(); }

  std::vector<milliseconds> woke() {
    std::lock_guard g(mu_);
    std::vector<milliseconds> out;
    for (Clock::time_point t : woke_) out.push_back(std::chrono::duration_cast<milliseconds>(t.time_since_epoch()));
    return out;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Clock::time_point> woke_;
  std::thread thread_;
};

TEST(ManualClockTest, EveryWaitDueWithinAnAdvanceFiresAtItsOwnTime) {
  ManualClock clock;
  Ticker fast(clock, milliseconds(10), 3);
  Ticker slow(clock, milliseconds(25), 2);
  clock.WaitForSleepers(2);

  clock.Advance(milliseconds(9));
  EXPECT_EQ(fast.woke(), std::vector<milliseconds>{});
  EXPECT_EQ(slow.woke(), std::vector<milliseconds>{});

  // The waits each wake schedules come due within the same span.
  clock.Advance(milliseconds(41));
  EXPECT_EQ(fast.woke(), (std::vector<milliseconds>{milliseconds(10), milliseconds(20), milliseconds(30)}));
  EXPECT_EQ(slow.woke(), (std::vector<milliseconds>{milliseconds(25), milliseconds(50)}));
  EXPECT_EQ(clock.Now().time_since_epoch(), milliseconds(50));
}

TEST(ManualClockTest, AnUntimedWaitIsCountedAndWokenOnlyByItsNotification) {
  ManualClock clock;
  std::mutex mu;
  std::condition_variable cv;
  bool go = false;
  bool done = false;
  std::thread waiter([&] {
    std::unique_lock lock(mu);
    while (!go) clock.Wait(lock, cv);
    done = true;
  });
  clock.WaitForSleepers(1);
  clock.Advance(std::chrono::hours(1));
  {
    std::lock_guard g(mu);
    EXPECT_FALSE(done) << "time alone does not end an untimed wait";
    go = true;
  }
  cv.notify_all();
  waiter.join();
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace vestak::output
