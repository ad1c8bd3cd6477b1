#pragma once
// ManualClock: a Clock for tests whose time moves only when the test moves
// it. It knows which threads wait on it, so a test can wait until the
// threads under test are asleep, then let time pass and have every timer
// due in that span fire, in order, before Advance returns.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "internal/output/clock.hpp"

namespace vestak::output {

class ManualClock final : public Clock {
 public:
  /// How long (real time) Advance and WaitForSleepers wait for the other
  /// threads before they fail the test: a guard against a hang, not a delay.
  static constexpr std::chrono::seconds kPatience{20};

  ManualClock() : s_(std::make_shared<Shared>()) {}
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  time_point Now() override {
    std::lock_guard g(s_->m);
    return s_->now;
  }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point due) override {
    sleep(lock, cv, due);
  }

  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv) override {
    sleep(lock, cv, std::nullopt);
  }

  /// Lets `d` pass. Time moves to each due wait in turn (earliest first) and
  /// wakes it; before each step and before returning, Advance waits until
  /// every thread woken by it or by anything else has gone back to waiting
  /// on this clock or has ended. The calling thread is never waited for.
  void Advance(std::chrono::nanoseconds d) {
    time_point target;
    {
      std::lock_guard g(s_->m);
      target = s_->now + d;
    }
    for (int step = 0;; ++step) {
      if (step == 100'000) {
        ADD_FAILURE() << "ManualClock::Advance: timers keep coming due without time passing";
        return;
      }
      if (!settle()) return;
      std::vector<std::pair<std::mutex*, std::condition_variable*>> wake;
      {
        std::lock_guard g(s_->m);
        std::optional<time_point> earliest;
        for (Sleeper* sl : s_->sleepers) {
          if (!sl->woken && sl->due && (!earliest || *sl->due < *earliest)) earliest = sl->due;
        }
        if (!earliest || *earliest > target) {
          s_->now = std::max(s_->now, target);
          return;
        }
        s_->now = std::max(s_->now, *earliest);
        for (Sleeper* sl : s_->sleepers) {
          if (sl->woken || !sl->due || *sl->due > s_->now) continue;
          sl->woken = true;
          s_->busy.insert(sl->thread);
          wake.emplace_back(sl->mu, sl->cv);
        }
        ++s_->notifying;
      }
      // Taking the waiter's mutex orders the notification after the waiter
      // has started to wait, so it cannot be missed.
      for (auto [mu, cv] : wake) {
        std::lock_guard g(*mu);
        cv->notify_all();
      }
      std::lock_guard g(s_->m);
      --s_->notifying;
      s_->changed.notify_all();
    }
  }

  /// Blocks until at least `n` threads are waiting on this clock.
  void WaitForSleepers(size_t n) {
    std::unique_lock g(s_->m);
    const bool ok = s_->changed.wait_for(g, kPatience, [&] {
      return static_cast<size_t>(std::count_if(s_->sleepers.begin(), s_->sleepers.end(),
                                               [](const Sleeper* sl) { return !sl->woken; })) >= n;
    });
    if (!ok) ADD_FAILURE() << "ManualClock: fewer than " << n << " threads ever waited";
  }

 private:
  struct Sleeper {
    std::thread::id thread;
    std::optional<time_point> due;
    std::mutex* mu;
    std::condition_variable* cv;
    bool woken = false;
  };
  struct Shared {
    std::mutex m;
    std::condition_variable changed;
    time_point now{};
    std::vector<Sleeper*> sleepers;
    // Threads that have returned from a wait and not yet waited again or
    // ended.
    std::set<std::thread::id> busy;
    // Advance is notifying sleepers it copied out: none may leave yet.
    int notifying = 0;
  };

  // Takes a thread out of the busy set of every clock it waited on when the
  // thread ends.
  struct ExitWatch {
    std::vector<std::weak_ptr<Shared>> clocks;
    ~ExitWatch() {
      const std::thread::id self = std::this_thread::get_id();
      for (const std::weak_ptr<Shared>& w : clocks) {
        if (std::shared_ptr<Shared> s = w.lock()) {
          std::lock_guard g(s->m);
          s->busy.erase(self);
          s->changed.notify_all();
        }
      }
    }
  };
  static ExitWatch& exitWatch() {
    thread_local ExitWatch watch;
    return watch;
  }

  void sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::optional<time_point> due) {
    const std::thread::id self = std::this_thread::get_id();
    ExitWatch& watch = exitWatch();
    const bool watched = std::any_of(watch.clocks.begin(), watch.clocks.end(),
                                     [&](const std::weak_ptr<Shared>& w) { return w.lock() == s_; });
    if (!watched) watch.clocks.push_back(s_);

    Sleeper me{self, due, lock.mutex(), &cv};
    {
      std::lock_guard g(s_->m);
      if (due && *due <= s_->now) return;
      s_->sleepers.push_back(&me);
      s_->busy.erase(self);
      s_->changed.notify_all();
    }
    cv.wait(lock);
    // Leave without the caller's mutex: Advance may need it to finish
    // notifying, and `me` must stay alive until it has.
    lock.unlock();
    {
      std::unique_lock g(s_->m);
      s_->changed.wait(g, [&] { return s_->notifying == 0; });
      s_->sleepers.erase(std::find(s_->sleepers.begin(), s_->sleepers.end(), &me));
      s_->busy.insert(self);
      s_->changed.notify_all();
    }
    lock.lock();
  }

  // Waits until no thread but the caller is busy.
  bool settle() {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock g(s_->m);
    const bool ok = s_->changed.wait_for(g, kPatience, [&] {
      return std::all_of(s_->busy.begin(), s_->busy.end(), [&](std::thread::id t) { return t == self; });
    });
    if (!ok) ADD_FAILURE() << "ManualClock::Advance: a woken thread never waited again nor ended";
    return ok;
  }

  std::shared_ptr<Shared> s_;
};

}  // namespace vestak::output
