#pragma once
// Temporary files that a fatal signal must not leave behind. A writer
// registers each temporary file it creates and releases it once the file
// is renamed into place or removed. On SIGINT, SIGTERM or SIGHUP the
// handler unlinks every registered file (with async-signal-safe calls
// only), restores the signal's default disposition and raises it again, so
// that the process still ends the way the signal asks. A signal that was
// ignored when the first file was registered stays ignored.

#include <sys/types.h>

#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::platform {

/// One registered temporary file; releases its registration when destroyed.
class TempFileRegistration {
 public:
  TempFileRegistration() = default;
  ~TempFileRegistration() { Release(); }
  TempFileRegistration(TempFileRegistration&& o) noexcept : slot_(o.slot_) { o.slot_ = -1; }
  TempFileRegistration& operator=(TempFileRegistration&& o) noexcept;
  TempFileRegistration(const TempFileRegistration&) = delete;
  TempFileRegistration& operator=(const TempFileRegistration&) = delete;

  /// Registers `path` (relative to the directory open as `dirfd`, which is
  /// duplicated and kept until the release) for removal on a fatal signal.
  static Result<TempFileRegistration> Register(int dirfd, std::string_view path);

  /// Registers `path` as Register does, for a second name of a file that
  /// is removed on a fatal signal only while the file still has another
  /// name: once the other one is gone it holds the only copy and stays.
  static Result<TempFileRegistration> RegisterSecondName(int dirfd, std::string_view path);

  /// Forgets the file: it was published or removed.
  void Release();
  bool Active() const { return slot_ >= 0; }

 private:
  explicit TempFileRegistration(int slot) : slot_(slot) {}
  static Result<TempFileRegistration> registerSlot(int dirfd, std::string_view path, bool whileShared);
  int slot_ = -1;
};

/// Creates `path` below `root` exclusively with `mode` (as
/// RootFS::CreateExclusive) and registers it, with the cleanup signals held
/// back in between, so that no signal can strike between the two steps.
Result<File> CreateRegisteredTemporary(const RootFS& root, std::string_view path, mode_t mode,
                                       TempFileRegistration& registration);

/// Links the file at `path` below `from` to `target` below `to` (as
/// RootFS::LinkInto) and registers the new name with RegisterSecondName,
/// with the cleanup signals held back in between.
Error LinkRegisteredSecondName(const RootFS& from, std::string_view path, const RootFS& to, std::string_view target,
                               TempFileRegistration& registration);

/// The number of files registered now.
size_t RegisteredTemporaryCount();

}  // namespace vestak::platform
