#pragma once
// Work started beside the calling thread: a thread of its own, with every
// signal blocked, so that the signals the program handles (an interrupt,
// a termination) still reach the thread that holds them back where it
// must.

#include <signal.h>

#include <future>
#include <system_error>
#include <utility>

namespace vestak::platform {

/// Runs fn on a thread of its own; its future waits for it. The future is
/// not valid when no thread could be started: the caller then does the
/// work itself or goes without.
template <typename F>
auto RunBeside(F fn) -> std::future<decltype(fn())> {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::future<decltype(fn())> done;
  try {
    done = std::async(std::launch::async, std::move(fn));
  } catch (const std::system_error&) {
    // left invalid
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return done;
}

}  // namespace vestak::platform
