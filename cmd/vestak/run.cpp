#include "cmd/vestak/run.hpp"

#include <unistd.h>

namespace vestak::cmd {

platform::Writer& StdStream(FILE* f) {
  static platform::FdWriter out(STDOUT_FILENO);
  static platform::FdWriter err(STDERR_FILENO);
  return f == stderr ? static_cast<platform::Writer&>(err) : out;
}

int Run(const std::vector<std::string>& args, platform::Writer& out, platform::Writer& err) {
  if (!args.empty() && args[0] == "--version") {
    (void)out.Write("0.8.2\n");
    return 0;
  }
  (void)err.Write("vestak: error: command line not built yet\n");
  return 80;
}

}  // namespace vestak::cmd
