/*
 * Asks the system about a descriptor with isatty and TIOCGWINSZ, answering false or 0 for a
 * negative one.
 */
#include "internal/platform/terminal.hpp"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vestak::platform {

bool IsTerminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

int TerminalColumns(int fd) {
  if (fd < 0) return 0;
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

}  // namespace vestak::platform
