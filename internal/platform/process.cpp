#include "internal/platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/temp_cleanup.hpp"
#include "internal/platform/text.hpp"

extern char** environ;

namespace vestak::platform {

namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The descriptors of one run, closed on every way out.
struct Pipes {
  int inR = -1, inW = -1, outR = -1, outW = -1, errR = -1, errW = -1, pidfd = -1;
  ~Pipes() {
    for (int* fd : {&inR, &inW, &outR, &outW, &errR, &errW, &pidfd}) CloseFd(*fd);
  }
};

Error Sys(const std::string& what, int err) { return Error::New(what + ": " + ErrnoText(err)); }

bool SetNonBlocking(int fd) {
  int fl = ::fcntl(fd, F_GETFL);
  return fl >= 0 && ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}

// Blocks SIGPIPE in the calling thread while stdin is fed, so that a child
// that stops reading makes write fail with EPIPE instead of ending us; a
// SIGPIPE raised meanwhile is consumed before the mask is restored.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old_);
  }
  ~SigpipeGuard() {
    if (!wasPending_) {
      sigset_t pipeSet;
      sigemptyset(&pipeSet);
      sigaddset(&pipeSet, SIGPIPE);
      struct timespec zero {};
      while (sigtimedwait(&pipeSet, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

// Reads what is available on `fd` into `buf` up to `limit`, dropping the
// rest. Returns false once the pipe is closed (or fails).
bool Drain(int fd, std::string& buf, size_t limit, bool& truncated) {
  char chunk[65536];
  while (true) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      size_t room = buf.size() < limit ? limit - buf.size() : 0;
      size_t keep = std::min(room, static_cast<size_t>(n));
      buf.append(chunk, keep);
      if (keep < static_cast<size_t>(n)) truncated = true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return false;
  }
}

bool IsExecutable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::eaccess(path.c_str(), X_OK) == 0;
}

// The exit status of `pid` once it has ended, without reaping it (so that
// its process-group id stays reserved until we reap it ourselves).
// Returns 1 with `info` filled when it has ended, 0 while it runs, or
// -errno (ECHILD when someone else reaped it, as SIGCHLD set to SIG_IGN does).
int PeekExit(pid_t pid, siginfo_t& info) {
  std::memset(&info, 0, sizeof info);
  while (true) {
    int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r == 0) return info.si_pid == pid ? 1 : 0;
    if (errno == EINTR) continue;
    return -errno;
  }
}

void Reap(pid_t pid) {
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int MillisUntil(Clock::time_point t, Clock::time_point now) {
  if (t <= now) return 0;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count() + 1;
  return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

}  // namespace

// ---- errors ----

static std::string SignalName(int sig) {
  const char* d = ::sigdescr_np(sig);
  if (!d) return "signal " + std::to_string(sig);
  std::string s = d;
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

static std::string ExitMessage(int exitCode, int signal) {
  if (signal != 0) return "signal: " + SignalName(signal);
  return "exit status " + std::to_string(exitCode);
}

static int CarriedCode(int exitCode, int signal) {
  if (signal == 0 && exitCode >= 1 && exitCode <= 255) return exitCode;
  return 1;
}

ErrExit::ErrExit(int exitCode, int signal, bool timedOut)
    : ExitCodeError(ExitMessage(exitCode, signal), CarriedCode(exitCode, signal)),
      exitCode_(exitCode),
      signal_(signal),
      timedOut_(timedOut) {}

std::string ErrNotFound::Message() const { return "exec: " + Quote(name_) + ": executable file not found in $PATH"; }

Error CheckExit(const ProcessResult& r) {
  if (r.Success()) return Error();
  return Error::Make<ErrExit>(r.exitCode, r.signal, r.timedOut);
}

// ---- lookup ----

Result<std::string> LookPathIn(const std::string& name, const std::string& pathList) {
  if (name.empty()) return Error::Make<ErrNotFound>(name);
  if (name.find('/') != std::string::npos) {
    if (IsExecutable(name)) return name;
    return Error::Make<ErrNotFound>(name);
  }
  for (std::string_view dir : Split(pathList, ':')) {
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = std::string(dir) + "/" + name;
    if (IsExecutable(candidate)) return candidate;
  }
  return Error::Make<ErrNotFound>(name);
}

Result<std::string> LookPath(const std::string& name) {
  const char* p = ::getenv("PATH");
  return LookPathIn(name, p ? p : "");
}

// ---- running ----

Result<ProcessResult> RunProcess(const ProcessOptions& opts) {
  if (opts.argv.empty() || opts.argv[0].empty()) return Error::New("exec: no command");
  // A name with "/" goes to the system as it is (relative to `dir` when
  // one is given); a bare name is looked up on PATH.
  Result<std::string> path = opts.argv[0];
  if (opts.argv[0].find('/') == std::string::npos) path = LookPath(opts.argv[0]);
  if (!path.ok()) return path.error();

  Pipes p;
  int fds[2];
  if (opts.stdinData) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return Sys("creating pipe", errno);
    p.inR = fds[0];
    p.inW = fds[1];
  }
  if (::pipe2(fds, O_CLOEXEC) != 0) return Sys("creating pipe", errno);
  p.outR = fds[0];
  p.outW = fds[1];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Sys("creating pipe", errno);
  p.errR = fds[0];
  p.errW = fds[1];

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  struct Cleanup {
    posix_spawn_file_actions_t* fa;
    posix_spawnattr_t* attr;
    ~Cleanup() {
      posix_spawn_file_actions_destroy(fa);
      posix_spawnattr_destroy(attr);
    }
  } cleanup{&fa, &attr};

  int rc = 0;
  if (opts.stdinData) {
    rc = rc ? rc : posix_spawn_file_actions_adddup2(&fa, p.inR, 0);
  } else {
    rc = rc ? rc : posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  }
  rc = rc ? rc : posix_spawn_file_actions_adddup2(&fa, p.outW, 1);
  rc = rc ? rc : posix_spawn_file_actions_adddup2(&fa, p.errW, 2);
  if (!opts.dir.empty()) rc = rc ? rc : posix_spawn_file_actions_addchdir_np(&fa, opts.dir.c_str());

  // Its own process group; default signal handling and an empty mask,
  // whatever this process has set up for itself.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2}) {
    sigaddset(&defaults, s);
  }
  rc = rc ? rc : posix_spawnattr_setpgroup(&attr, 0);
  rc = rc ? rc : posix_spawnattr_setsigmask(&attr, &none);
  rc = rc ? rc : posix_spawnattr_setsigdefault(&attr, &defaults);
  rc = rc ? rc
          : posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc != 0) return Sys("preparing " + *path, rc);

  std::vector<char*> argv;
  for (const auto& a : opts.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  char** envArg = environ;
  if (opts.env) {
    for (const auto& e : *opts.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    envArg = envp.data();
  }

  pid_t pid = -1;
  // Registered as it starts, so that a fatal signal ends it with us.
  CleanupRegistration child;
  {
    CleanupSignalHold hold;
    rc = ::posix_spawn(&pid, path->c_str(), &fa, &attr, argv.data(), envArg);
    if (rc == 0) {
      auto reg = CleanupRegistration::RegisterChild(pid);
      if (!reg.ok()) {
        ::kill(-pid, SIGKILL);
        Reap(pid);
        return reg.error();
      }
      child = std::move(*reg);
    }
  }
  // Out of the cleanup table before it is reaped: the handler must never
  // signal a process group whose id may be in use again.
  auto reap = [&] {
    CleanupSignalHold hold;
    child.Release();
    Reap(pid);
  };
  if (rc != 0) {
    if (!opts.dir.empty()) {
      // The change of directory happens in the child: tell its failure
      // from the program's.
      struct stat st;
      if (::stat(opts.dir.c_str(), &st) != 0) return Sys("chdir " + opts.dir, errno);
      if (!S_ISDIR(st.st_mode)) return Sys("chdir " + opts.dir, ENOTDIR);
      if (::access(opts.dir.c_str(), X_OK) != 0) return Sys("chdir " + opts.dir, errno);
    }
    return Sys("fork/exec " + *path, rc);
  }

  // The child's ends belong to the child now.
  CloseFd(p.inR);
  CloseFd(p.outW);
  CloseFd(p.errW);
  if (p.inW >= 0) SetNonBlocking(p.inW);
  SetNonBlocking(p.outR);
  SetNonBlocking(p.errR);
  long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
  p.pidfd = pidfd >= 0 ? static_cast<int>(pidfd) : -1;

  ProcessResult res;
  std::string_view input = opts.stdinData ? std::string_view(*opts.stdinData) : std::string_view();
  if (p.inW >= 0 && input.empty()) CloseFd(p.inW);

  SigpipeGuard sigpipe;
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (opts.timeout.count() > 0) deadline = start + opts.timeout;
  bool exited = false;
  siginfo_t info{};
  std::optional<Clock::time_point> drainUntil;  // output awaited until then
  bool groupKilled = false;

  auto killGroup = [&] {
    if (!groupKilled) {
      ::kill(-pid, SIGKILL);
      groupKilled = true;
    }
  };
  auto startDrainClock = [&](Clock::time_point from) {
    if (opts.waitDelay && !drainUntil) drainUntil = from + *opts.waitDelay;
  };

  while (true) {
    int peek = exited ? 1 : PeekExit(pid, info);
    if (peek < 0) {
      // Reaped elsewhere: its process-group id may be reused, so no kill.
      child.Release();
      return Sys("waiting for " + *path, -peek);
    }
    if (!exited && peek == 1) {
      exited = true;
      startDrainClock(Clock::now());
      CloseFd(p.inW);
    }
    if (exited && p.outR < 0 && p.errR < 0) break;

    Clock::time_point now = Clock::now();
    if (deadline && now >= *deadline && !groupKilled) {
      if (!exited) res.timedOut = true;
      killGroup();
      startDrainClock(now);
    }
    if (drainUntil && now >= *drainUntil) {
      // Whoever still holds the pipes gets no more of our attention.
      CloseFd(p.outR);
      CloseFd(p.errR);
      CloseFd(p.inW);
      if (exited) break;
    }

    struct pollfd pf[4];
    int n = 0;
    int iIn = -1, iOut = -1, iErr = -1;
    if (p.inW >= 0) {
      iIn = n;
      pf[n++] = {p.inW, POLLOUT, 0};
    }
    if (p.outR >= 0) {
      iOut = n;
      pf[n++] = {p.outR, POLLIN, 0};
    }
    if (p.errR >= 0) {
      iErr = n;
      pf[n++] = {p.errR, POLLIN, 0};
    }
    if (!exited && p.pidfd >= 0) pf[n++] = {p.pidfd, POLLIN, 0};

    int wait = -1;
    if (deadline && !groupKilled) wait = MillisUntil(*deadline, now);
    if (drainUntil) {
      int w = MillisUntil(*drainUntil, now);
      wait = wait < 0 ? w : std::min(wait, w);
    }
    // Without a process descriptor the child's end is noticed by looking.
    if (!exited && p.pidfd < 0) wait = wait < 0 ? 10 : std::min(wait, 10);

    int r = ::poll(pf, static_cast<nfds_t>(n), wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      killGroup();
      reap();
      return Sys("poll", e);
    }
    if (iIn >= 0 && pf[iIn].revents) {
      while (!input.empty()) {
        ssize_t w = ::write(p.inW, input.data(), input.size());
        if (w > 0) {
          input.remove_prefix(static_cast<size_t>(w));
          continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // EPIPE and friends: the child does not want the rest.
        input = {};
      }
      if (input.empty()) CloseFd(p.inW);
    }
    if (iOut >= 0 && pf[iOut].revents) {
      if (!Drain(p.outR, res.out, opts.stdoutLimit, res.outTruncated)) CloseFd(p.outR);
    }
    if (iErr >= 0 && pf[iErr].revents) {
      if (!Drain(p.errR, res.err, opts.stderrLimit, res.errTruncated)) CloseFd(p.errR);
    }
  }

  if (info.si_code == CLD_EXITED) {
    res.exitCode = info.si_status;
    res.signal = 0;
  } else {
    res.exitCode = -1;
    res.signal = info.si_status;
  }
  reap();
  return res;
}

}  // namespace vestak::platform
