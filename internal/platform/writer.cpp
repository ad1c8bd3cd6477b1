/*
 * Sends text to a file descriptor or collects it in a string behind a mutex.
 */
#include "internal/platform/writer.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vestak::platform {

Error FdWriter::Write(std::string_view data) {
  while (!data.empty()) {
    // The system may take only part of the data, so the loop goes on with the rest; a call
    // interrupted by a signal is repeated.
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::New(std::string("write: ") + std::strerror(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Error();
}

Error StringWriter::Write(std::string_view data) {
  std::lock_guard<std::mutex> lock(mu_);
  buf_.append(data);
  return Error();
}

std::string StringWriter::str() const {
  std::lock_guard<std::mutex> lock(mu_);
  return buf_;
}

void StringWriter::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  buf_.clear();
}

Writer& ProcessStdout() {
  // Built on the first call and shared by all later ones.
  static FdWriter w(STDOUT_FILENO);
  return w;
}

Writer& ProcessStderr() {
  static FdWriter w(STDERR_FILENO);
  return w;
}

}  // namespace vestak::platform
