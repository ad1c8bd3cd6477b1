#include "internal/output/clock.hpp"

namespace vestak::output {

namespace {

class Steady final : public Clock {
 public:
  time_point Now() override { return std::chrono::steady_clock::now(); }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point due) override {
    cv.wait_until(lock, due);
  }

  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv) override { cv.wait(lock); }
};

}  // namespace

Clock& SteadyClock() {
  // Never destroyed, so a thread still ending at exit can use it.
  static Steady* clock = new Steady;
  return *clock;
}

}  // namespace vestak::output
