#pragma once
// A pseudo-terminal for tests that need a real terminal on a descriptor:
// the terminal test and the window size then answer as a console would.

#include <string>

namespace vestak::testsupport {

class PseudoTerminal {
 public:
  /// Opens a pseudo-terminal pair with the given window size (columns may
  /// be 0: a terminal that reports no width). Fails the test on error.
  explicit PseudoTerminal(unsigned short columns = 80, unsigned short rows = 24);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  /// The terminal side: give it to the code under test.
  int fd() const { return slave_; }
  /// The controlling side.
  int masterFd() const { return master_; }
  /// Changes the window size.
  void Resize(unsigned short columns, unsigned short rows);
  /// Everything written to the terminal side so far that has not been
  /// read yet (the line discipline may turn "\n" into "\r\n").
  std::string ReadAvailable();

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace vestak::testsupport
