#pragma once
// Private scratch directories in the system temporary directory: named
// by a prefix and 26 random characters, registered with the signal-safe
// cleanup and removed with everything in them when done. A run holds an
// exclusive lock on its directory while the directory lives, so that what
// a run ended by SIGKILL left is told from what a live run uses: creating
// one first removes every unlocked directory of the same prefix that
// belongs to this user.

#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/temp_cleanup.hpp"

namespace vestak::platform {

class ScratchDirectory {
 public:
  /// A new directory "<prefix><26 random characters>" (mode 0700) in the
  /// system temporary directory ($TMPDIR, else /tmp).
  static Result<std::unique_ptr<ScratchDirectory>> Create(std::string_view prefix);
  /// Removes the directory with everything in it.
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  ScratchDirectory() = default;
  std::string path_, name_;
  int parent_ = -1, lock_ = -1;
  CleanupRegistration registration_;
};

}  // namespace vestak::platform
