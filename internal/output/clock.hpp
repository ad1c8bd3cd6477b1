#pragma once
// The time the live progress runs by. The start delay and the spinner's
// frames are measured on a Clock, and every thread of the progress display
// and of the terminal-UI loop blocks through it, so another clock can stand
// in for the steady clock.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vestak::output {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;

  /// The current time; never goes backwards.
  virtual time_point Now() = 0;

  /// Blocks on `cv`, releasing `lock` meanwhile, until `cv` is notified or
  /// Now() has reached `due`. May return early; callers re-check their
  /// condition and the time.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point due) = 0;

  /// Blocks on `cv`, releasing `lock` meanwhile, until it is notified. May
  /// return early, like WaitUntil.
  virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv) = 0;
};

/// The process's steady clock: the one every command runs by.
Clock& SteadyClock();

}  // namespace vestak::output
