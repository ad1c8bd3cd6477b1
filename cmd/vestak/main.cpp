/*
 * Passes the arguments without the program name to Run and exits with its status.
 */
#include <string>
#include <vector>

#include "cmd/vestak/run.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vestak::cmd::Run(args, vestak::platform::ProcessStdout(), vestak::platform::ProcessStderr());
}
