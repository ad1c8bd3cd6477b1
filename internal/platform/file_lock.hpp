#pragma once
// An exclusive, non-waiting lock on a whole file (flock): held by the open
// file until it is unlocked or closed, and released when the holder ends.

#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::platform {

/// The lock is held by another open file.
class ErrLockHeld : public ErrorNode {
 public:
  std::string Message() const override { return message_; }
  explicit ErrLockHeld(std::string message) : message_(std::move(message)) {}

 private:
  std::string message_;
};

/// Opens `name` (one component) directly in `dir` for reading and writing,
/// creating it with `mode` when missing; a link there is refused. It may
/// create a file, so it takes the files package's pass.
Result<File> OpenLockFile(WriteKey, const RootFS& dir, std::string_view name, mode_t mode);

/// Takes the exclusive lock without waiting. Held elsewhere: ErrLockHeld
/// with `heldMessage`.
Error TryLockExclusive(const File& f, std::string_view heldMessage);
/// Gives the lock up.
Error Unlock(const File& f);

}  // namespace vestak::platform
