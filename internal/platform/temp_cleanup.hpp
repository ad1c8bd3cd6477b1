#pragma once
// What a fatal signal must not leave behind: temporary files, scratch
// directories and running children. A writer registers each temporary
// file it creates and releases it once the file is renamed into place or
// removed; a scratch directory is registered while it exists, a child
// while it runs. On SIGINT, SIGTERM or SIGHUP the handler (with
// async-signal-safe calls only) first ends every registered child: its
// process group gets the same signal, a moment to end, then SIGKILL, and
// the child is waited for. Then it unlinks every registered file and
// removes every registered directory with everything in it, restores the
// signal's default disposition and raises it again, so that the process
// still ends the way the signal asks. A signal that was ignored when the
// first registration was made stays ignored.

#include <signal.h>
#include <sys/types.h>

#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::platform {

/// One registered temporary file, scratch directory or child; releases
/// its registration when destroyed.
class CleanupRegistration {
 public:
  CleanupRegistration() = default;
  ~CleanupRegistration() { Release(); }
  CleanupRegistration(CleanupRegistration&& o) noexcept : slot_(o.slot_) { o.slot_ = -1; }
  CleanupRegistration& operator=(CleanupRegistration&& o) noexcept;
  CleanupRegistration(const CleanupRegistration&) = delete;
  CleanupRegistration& operator=(const CleanupRegistration&) = delete;

  /// Registers the file `path` (relative to the directory open as `dirfd`,
  /// which is duplicated and kept until the release) for removal on a
  /// fatal signal.
  static Result<CleanupRegistration> Register(int dirfd, std::string_view path);
  /// Registers the directory `path` below `dirfd` (duplicated as above)
  /// for removal with everything in it.
  static Result<CleanupRegistration> RegisterDirectory(int dirfd, std::string_view path);
  /// Registers the child `pid`, the leader of a process group of its
  /// own. It is released before the child is reaped, so that the handler
  /// never signals a process group whose id may have been reused.
  static Result<CleanupRegistration> RegisterChild(pid_t pid);
  /// Registers `path` as Register does, for a second name of a file that
  /// is removed on a fatal signal only while the file still has another
  /// name: once the other one is gone it holds the only copy and stays.
  static Result<CleanupRegistration> RegisterSecondName(int dirfd, std::string_view path);

  /// Forgets the file, directory or child: it was published, removed or
  /// reaped.
  void Release();
  bool Active() const { return slot_ >= 0; }

 private:
  explicit CleanupRegistration(int slot) : slot_(slot) {}
  static Result<CleanupRegistration> RegisterPath(int kind, std::string_view what, int dirfd, std::string_view path);
  int slot_ = -1;
};

/// Holds the cleanup signals back in the calling thread for its lifetime,
/// so that no signal strikes between a step and its registration.
class CleanupSignalHold {
 public:
  CleanupSignalHold();
  ~CleanupSignalHold();
  CleanupSignalHold(const CleanupSignalHold&) = delete;
  CleanupSignalHold& operator=(const CleanupSignalHold&) = delete;

 private:
  sigset_t old_;
  bool held_ = false;
};

/// Creates `path` below `root` exclusively with `mode` (as
/// RootFS::CreateExclusive) and registers it, with the cleanup signals held
/// back in between, so that no signal can strike between the two steps.
Result<File> CreateRegisteredTemporary(WriteKey key, const RootFS& root, std::string_view path, mode_t mode,
                                       CleanupRegistration& registration);

/// Links the file at `path` below `from` to `target` below `to` (as
/// RootFS::LinkInto) and registers the new name with RegisterSecondName,
/// with the cleanup signals held back in between.
Error LinkRegisteredSecondName(WriteKey key, const RootFS& from, std::string_view path, const RootFS& to,
                               std::string_view target, CleanupRegistration& registration);

/// The number of files registered now.
size_t RegisteredTemporaryCount();

/// Removes the directory `name` below `dirfd` with everything in it, never
/// following a symbolic link and entering at most 32 levels, with
/// async-signal-safe calls only. Returns 0, or the errno value of the
/// first failure (ENOENT: there was no such directory).
int RemoveTreeAt(int dirfd, const char* name);

}  // namespace vestak::platform
