/*
 * Checks the signal mask on both sides of RunBeside: blocked inside the work, and put back for the
 * caller afterwards.
 */
#include <thread>

#include <gtest/gtest.h>

#include "internal/platform/beside.hpp"

namespace vestak::platform {
namespace {

bool blocked(int sig) {
  sigset_t now;
  // A null new set changes nothing and only reads the mask, and the mask is the calling thread's
  // own, so the answer depends on which thread asks.
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

TEST(RunBesideTest, RunsOnAnotherThreadWithEverySignalBlockedAndLeavesTheCallersMask) {
  ASSERT_FALSE(blocked(SIGINT));
  ASSERT_FALSE(blocked(SIGTERM));
  std::thread::id caller = std::this_thread::get_id();
  auto done = RunBeside([caller] {
    return std::this_thread::get_id() != caller && blocked(SIGINT) && blocked(SIGTERM) && blocked(SIGHUP);
  });
  ASSERT_TRUE(done.valid());
  EXPECT_FALSE(blocked(SIGINT)) << "the caller's signals are held back again";
  EXPECT_FALSE(blocked(SIGTERM));
  EXPECT_TRUE(done.get());
}

}  // namespace
}  // namespace vestak::platform
