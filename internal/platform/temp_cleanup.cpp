#include "internal/platform/temp_cleanup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace vestak::platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlotCount = 32;

enum SlotState : int { kFree = 0, kClaimed = 1, kLive = 2 };

// Filled outside the handler; the handler only reads slots marked live.
struct Slot {
  std::atomic<int> state{kFree};
  int dirfd = -1;
  // Removed only while the file has another name.
  bool whileShared = false;
  char path[PATH_MAX] = {0};
};

Slot slots[kSlotCount];

void onFatalSignal(int sig) {
  const int saved = errno;
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != kLive) continue;
    struct stat st;
    if (slot.whileShared && (::fstatat(slot.dirfd, slot.path, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_nlink < 2)) {
      continue;
    }
    ::unlinkat(slot.dirfd, slot.path, 0);
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // Blocked while this handler runs: delivered, with its default action,
  // as soon as the handler returns.
  ::raise(sig);
  errno = saved;
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kSignals) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0) continue;
      // Ignored (nohup, a parent's choice) or handled by someone else: left alone.
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa {};
      sa.sa_handler = onFatalSignal;
      sigemptyset(&sa.sa_mask);
      for (int other : kSignals) sigaddset(&sa.sa_mask, other);
      sa.sa_flags = SA_RESTART;
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

// Holds the cleanup signals back for its lifetime.
class SignalHold {
 public:
  SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals) sigaddset(&set, sig);
    held_ = ::pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
  }
  ~SignalHold() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t old_;
  bool held_ = false;
};

}  // namespace

TempFileRegistration& TempFileRegistration::operator=(TempFileRegistration&& o) noexcept {
  if (this != &o) {
    Release();
    slot_ = o.slot_;
    o.slot_ = -1;
  }
  return *this;
}

Result<TempFileRegistration> TempFileRegistration::Register(int dirfd, std::string_view path) {
  return registerSlot(dirfd, path, false);
}

Result<TempFileRegistration> TempFileRegistration::RegisterSecondName(int dirfd, std::string_view path) {
  return registerSlot(dirfd, path, true);
}

Result<TempFileRegistration> TempFileRegistration::registerSlot(int dirfd, std::string_view path, bool whileShared) {
  if (path.empty() || path.size() >= PATH_MAX) {
    return Error::New("registering temporary file: path of " + std::to_string(path.size()) + " bytes");
  }
  installHandlers();
  for (int i = 0; i < kSlotCount; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) continue;
    int fd = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      int err = errno;
      slots[i].state.store(kFree, std::memory_order_release);
      return Error::New("registering temporary file: duplicating directory handle: " + ErrnoText(err));
    }
    slots[i].dirfd = fd;
    slots[i].whileShared = whileShared;
    std::memcpy(slots[i].path, path.data(), path.size());
    slots[i].path[path.size()] = '\0';
    slots[i].state.store(kLive, std::memory_order_release);
    return TempFileRegistration(i);
  }
  return Error::New("registering temporary file: more than " + std::to_string(kSlotCount) +
                    " temporary files at once");
}

void TempFileRegistration::Release() {
  if (slot_ < 0) return;
  Slot& slot = slots[slot_];
  slot_ = -1;
  // Out of the handler's sight before anything in it changes.
  slot.state.store(kClaimed, std::memory_order_release);
  ::close(slot.dirfd);
  slot.dirfd = -1;
  slot.path[0] = '\0';
  slot.state.store(kFree, std::memory_order_release);
}

Result<File> CreateRegisteredTemporary(const RootFS& root, std::string_view path, mode_t mode,
                                       TempFileRegistration& registration) {
  SignalHold hold;
  auto created = root.CreateExclusive(path, mode);
  if (!created.ok()) return created.error();
  auto reg = TempFileRegistration::Register(root.Fd(), path);
  if (!reg.ok()) {
    // Without a registration the file must not stay behind either.
    (void)root.RemoveFile(path);
    return reg.error();
  }
  registration = std::move(*reg);
  return created;
}

Error LinkRegisteredSecondName(const RootFS& from, std::string_view path, const RootFS& to, std::string_view target,
                               TempFileRegistration& registration) {
  SignalHold hold;
  if (Error err = from.LinkInto(path, to, target)) return err;
  auto reg = TempFileRegistration::RegisterSecondName(to.Fd(), target);
  if (!reg.ok()) {
    (void)to.RemoveFile(target);
    return reg.error();
  }
  registration = std::move(*reg);
  return Error();
}

size_t RegisteredTemporaryCount() {
  size_t n = 0;
  for (const Slot& slot : slots) n += slot.state.load(std::memory_order_acquire) == kLive ? 1 : 0;
  return n;
}

}  // namespace vestak::platform
