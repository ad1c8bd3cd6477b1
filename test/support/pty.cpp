/*
 * Opens a pseudo-terminal pair and keeps both ends until destruction, so a test can hand out the
 * terminal side and collect what was written from the other.
 */
#include "test/support/pty.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace vestak::testsupport {

PseudoTerminal::PseudoTerminal(unsigned short columns, unsigned short rows) {
  struct winsize ws {};
  ws.ws_col = columns;
  ws.ws_row = rows;
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    // Both stay negative so that the destructor closes nothing.
    master_ = slave_ = -1;
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Only the controlling side is non-blocking: ReadAvailable can then stop when nothing is waiting
  // instead of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

void PseudoTerminal::Resize(unsigned short columns, unsigned short rows) {
  struct winsize ws {};
  ws.ws_col = columns;
  ws.ws_row = rows;
  if (ioctl(master_, TIOCSWINSZ, &ws) != 0) ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

std::string PseudoTerminal::ReadAvailable() {
  std::string out;
  char buf[4096];
  while (true) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    // An interrupted read is retried; any other error, such as EAGAIN once drained, ends the loop
    // with what was gathered.
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  return out;
}

}  // namespace vestak::testsupport
