#include "internal/gh/run_program.hpp"

#include "internal/platform/process.hpp"

namespace vestak::gh {

Result<std::string> runProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  if (argv.empty()) return Error::New("running a program: no program given");
  platform::ProcessOptions opts;
  opts.argv = argv;
  opts.stderrLimit = 64 << 10;
  opts.timeout = timeout;
  if (timeout.count() > 0) opts.waitDelay = std::chrono::milliseconds(2000);
  auto r = platform::RunProcess(opts);
  if (!r.ok()) return r.error();
  if (!r->Success()) {
    Error exit = platform::CheckExit(*r);
    // The status of a helper program is not the status of this one.
    return Error::New(argv[0] + ": " + (exit ? exit.Message() : std::string("failed")));
  }
  return std::move(r->out);
}

}  // namespace vestak::gh
