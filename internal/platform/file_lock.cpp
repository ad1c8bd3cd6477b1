/*
 * Opens lock files relative to a directory handle and takes or drops flock locks on them, turning
 * errno into typed errors. The lock calls work on the File that OpenLockFile returns, which must
 * stay open while the lock is needed.
 */
#include "internal/platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>

namespace vestak::platform {

Result<File> OpenLockFile(WriteKey, const RootFS& dir, std::string_view name, mode_t mode) {
  std::string n(name);
  // O_NOFOLLOW guards only the last component, so a name with a slash could still pass through a
  // link or leave dir.
  if (n.empty() || n.find('/') != std::string::npos || n == "." || n == "..") {
    return Error::Make<PathError>("openat", n, EINVAL);
  }
  int fd;
  do {
    // O_NONBLOCK keeps the open from waiting on a special file before the Stat below can turn it
    // down.
    fd = ::openat(dir.Fd(), n.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Error::Make<PathError>("openat", n, errno);
  File f(fd, n);
  auto info = f.Stat();
  if (!info.ok()) return info.error();
  if (!info->IsRegular()) return Error::Make<ErrNotRegular>(n);
  return f;
}

Error TryLockExclusive(const File& f, std::string_view heldMessage) {
  int r;
  do {
    r = ::flock(f.Fd(), LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return Error();
  if (errno == EWOULDBLOCK) return Error::Make<ErrLockHeld>(std::string(heldMessage));
  return Error::Make<PathError>("flock", f.Name(), errno);
}

Error Unlock(const File& f) {
  if (::flock(f.Fd(), LOCK_UN) != 0) return Error::Make<PathError>("flock", f.Name(), errno);
  return Error();
}

}  // namespace vestak::platform
