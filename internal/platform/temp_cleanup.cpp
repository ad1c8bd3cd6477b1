#include "internal/platform/temp_cleanup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace vestak::platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlotCount = 64;
// How long registered children have to end after the signal, in steps
// of 10 ms, before they are killed.
constexpr int kChildGraceSteps = 200;
constexpr int kMaxTreeDepth = 32;

enum SlotState : int { kFree = 0, kClaimed = 1, kLive = 2 };
// kSecondName: a file removed only while it has another name.
enum class Kind { kFile, kSecondName, kDirectory, kChild };

// Filled outside the handler; the handler only reads slots marked live.
struct Slot {
  std::atomic<int> state{kFree};
  Kind kind = Kind::kFile;
  int dirfd = -1;
  pid_t pid = -1;
  char path[PATH_MAX] = {0};
};

Slot slots[kSlotCount];

bool live(const Slot& slot, Kind kind) {
  return slot.state.load(std::memory_order_acquire) == kLive && slot.kind == kind;
}

// Whether the child `pid` has not ended yet (it is left unreaped).
bool running(pid_t pid) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == EINTR;
  return info.si_pid == 0;
}

// Passes `sig` on to every registered child's process group, gives them a
// moment, then kills what is left of each group (the unreaped leader keeps
// the group's id reserved) and reaps the leader.
void endChildren(int sig) {
  bool any = false;
  for (Slot& slot : slots) {
    if (live(slot, Kind::kChild)) {
      ::kill(-slot.pid, sig);
      any = true;
    }
  }
  if (!any) return;
  for (int step = 0; step < kChildGraceSteps; ++step) {
    bool waiting = false;
    for (Slot& slot : slots) waiting = waiting || (live(slot, Kind::kChild) && running(slot.pid));
    if (!waiting) break;
    struct timespec pause = {0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  for (Slot& slot : slots) {
    if (!live(slot, Kind::kChild)) continue;
    ::kill(-slot.pid, SIGKILL);
    int status;
    while (::waitpid(slot.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

int emptyDirectory(int fd, int depth);

// Removes the directory `name` below `dirfd` with what it holds, entering
// `depth` more levels below it at most.
int removeDirectory(int dirfd, const char* name, int depth) {
  int sub = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (sub < 0) return errno;
  int emptied = emptyDirectory(sub, depth);
  ::close(sub);
  if (::unlinkat(dirfd, name, AT_REMOVEDIR) == 0) return 0;
  return emptied != 0 ? emptied : errno;
}

// Removes the entry `name` of the directory open as `dirfd`; a directory
// with everything in it while `depth` allows.
int removeEntry(int dirfd, const char* name, int depth) {
  if (::unlinkat(dirfd, name, 0) == 0) return 0;
  int err = errno;
  if (err != EISDIR && err != EPERM) return err;
  if (depth <= 0) return ELOOP;
  return removeDirectory(dirfd, name, depth - 1);
}

// Removes what the directory open as `fd` holds. Entries removed while it
// is read may hide others from the same pass: passes go on while one
// removes something.
int emptyDirectory(int fd, int depth) {
  int first = 0;
  for (int pass = 0; pass < 1000; ++pass) {
    if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
    bool removed = false;
    while (true) {
      alignas(8) char buf[1024];
      ssize_t n = ::getdents64(fd, buf, sizeof buf);
      if (n < 0) return first != 0 ? first : errno;
      if (n == 0) break;
      for (ssize_t off = 0; off < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buf + off);
        off += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        int err = removeEntry(fd, name, depth);
        if (err == 0 || err == ENOENT) {
          removed = true;
        } else if (first == 0) {
          first = err;
        }
      }
    }
    if (!removed) break;
  }
  return first;
}

void onFatalSignal(int sig) {
  const int saved = errno;
  endChildren(sig);
  for (Slot& slot : slots) {
    if (live(slot, Kind::kFile)) ::unlinkat(slot.dirfd, slot.path, 0);
    struct stat st;
    if (live(slot, Kind::kSecondName) && ::fstatat(slot.dirfd, slot.path, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_nlink >= 2) {
      ::unlinkat(slot.dirfd, slot.path, 0);
    }
  }
  for (Slot& slot : slots) {
    if (live(slot, Kind::kDirectory)) RemoveTreeAt(slot.dirfd, slot.path);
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

// Claims a free slot for `kind`, filled by `fill` (false: given back).
template <typename Fill>
Error claim(Kind kind, Fill fill, int& slotOut) {
  installHandlers();
  for (int i = 0; i < kSlotCount; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) continue;
    slots[i].kind = kind;
    if (Error err = fill(slots[i])) {
      slots[i].state.store(kFree, std::memory_order_release);
      return err;
    }
    slots[i].state.store(kLive, std::memory_order_release);
    slotOut = i;
    return Error();
  }
  return Error::New("registering for cleanup: more than " + std::to_string(kSlotCount) + " registrations at once");
}

Error fillPath(Slot& slot, int dirfd, std::string_view path) {
  int fd = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return Error::New("duplicating directory handle: " + ErrnoText(errno));
  slot.dirfd = fd;
  std::memcpy(slot.path, path.data(), path.size());
  slot.path[path.size()] = '\0';
  return Error();
}

}  // namespace

CleanupSignalHold::CleanupSignalHold() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  held_ = ::pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
}

CleanupSignalHold::~CleanupSignalHold() {
  if (held_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

CleanupRegistration& CleanupRegistration::operator=(CleanupRegistration&& o) noexcept {
  if (this != &o) {
    Release();
    slot_ = o.slot_;
    o.slot_ = -1;
  }
  return *this;
}

Result<CleanupRegistration> CleanupRegistration::RegisterPath(int kind, std::string_view what, int dirfd,
                                                              std::string_view path) {
  if (path.empty() || path.size() >= PATH_MAX) {
    return Error::New("registering " + std::string(what) + ": path of " + std::to_string(path.size()) + " bytes");
  }
  int slot = -1;
  Error err = claim(static_cast<Kind>(kind), [&](Slot& s) { return fillPath(s, dirfd, path); }, slot);
  if (err) return Error::Wrap("registering " + std::string(what) + ": ", err);
  return CleanupRegistration(slot);
}

Result<CleanupRegistration> CleanupRegistration::Register(int dirfd, std::string_view path) {
  return RegisterPath(static_cast<int>(Kind::kFile), "temporary file", dirfd, path);
}

Result<CleanupRegistration> CleanupRegistration::RegisterDirectory(int dirfd, std::string_view path) {
  return RegisterPath(static_cast<int>(Kind::kDirectory), "scratch directory", dirfd, path);
}

Result<CleanupRegistration> CleanupRegistration::RegisterSecondName(int dirfd, std::string_view path) {
  return RegisterPath(static_cast<int>(Kind::kSecondName), "second name", dirfd, path);
}

Result<CleanupRegistration> CleanupRegistration::RegisterChild(pid_t pid) {
  int slot = -1;
  Error err = claim(Kind::kChild,
                    [&](Slot& s) {
                      s.pid = pid;
                      return Error();
                    },
                    slot);
  if (err) return Error::Wrap("registering child process: ", err);
  return CleanupRegistration(slot);
}

void CleanupRegistration::Release() {
  if (slot_ < 0) return;
  Slot& slot = slots[slot_];
  slot_ = -1;
  // Out of the handler's sight before anything in it changes.
  slot.state.store(kClaimed, std::memory_order_release);
  if (slot.dirfd >= 0) ::close(slot.dirfd);
  slot.dirfd = -1;
  slot.pid = -1;
  slot.path[0] = '\0';
  slot.state.store(kFree, std::memory_order_release);
}

Result<File> CreateRegisteredTemporary(WriteKey key, const RootFS& root, std::string_view path, mode_t mode,
                                       CleanupRegistration& registration) {
  CleanupSignalHold hold;
  auto created = root.CreateExclusive(key, path, mode);
  if (!created.ok()) return created.error();
  auto reg = CleanupRegistration::Register(root.Fd(), path);
  if (!reg.ok()) {
    // Without a registration the file must not stay behind either.
    (void)root.RemoveFile(key, path);
    return reg.error();
  }
  registration = std::move(*reg);
  return created;
}

Error LinkRegisteredSecondName(WriteKey key, const RootFS& from, std::string_view path, const RootFS& to,
                               std::string_view target, CleanupRegistration& registration) {
  CleanupSignalHold hold;
  if (Error err = from.LinkInto(key, path, to, target)) return err;
  auto reg = CleanupRegistration::RegisterSecondName(to.Fd(), target);
  if (!reg.ok()) {
    (void)to.RemoveFile(key, target);
    return reg.error();
  }
  registration = std::move(*reg);
  return Error();
}

size_t RegisteredTemporaryCount() {
  size_t n = 0;
  for (const Slot& slot : slots) n += live(slot, Kind::kFile) || live(slot, Kind::kSecondName) ? 1 : 0;
  return n;
}

int RemoveTreeAt(int dirfd, const char* name) { return removeDirectory(dirfd, name, kMaxTreeDepth - 1); }

}  // namespace vestak::platform
