/*
 * Runs child processes through the platform runner and turns its result into a RunOutput.
 * RunBinary puts the binary's path in front of the arguments and goes through RunCommand, which
 * also fails the current test when a program cannot start or runs too long.
 */
#include "test/support/process_helpers.hpp"

#include <stdlib.h>

#include <chrono>

#include <gtest/gtest.h>

#include "internal/platform/process.hpp"

namespace vestak::testsupport {

std::string VestakBinary() { return VESTAK_BINARY_PATH; }

RunOutput RunCommand(const std::vector<std::string>& argv, const std::optional<std::vector<std::string>>& env,
                     const std::string& cwd, const std::optional<std::string>& stdinData, int timeoutSeconds) {
  platform::ProcessOptions opts;
  opts.argv = argv;
  opts.env = env;
  opts.dir = cwd;
  opts.stdinData = stdinData;
  opts.timeout = std::chrono::seconds(timeoutSeconds);
  opts.waitDelay = std::chrono::seconds(5);
  RunOutput out;
  auto r = platform::RunProcess(opts);
  if (!r.ok()) {
    // ADD_FAILURE does not stop the test, so the caller goes on with status -1 and empty output.
    ADD_FAILURE() << "running " << (argv.empty() ? std::string("(nothing)") : argv[0]) << ": "
                  << r.error().Message();
    return out;
  }
  // Follows the shell's convention: a child ended by signal 9 gives 137, one that exits with 3
  // gives 3.
  out.status = r->signal != 0 ? 128 + r->signal : r->exitCode;
  out.out = std::move(r->out);
  out.err = std::move(r->err);
  out.timedOut = r->timedOut;
  if (r->timedOut) ADD_FAILURE() << argv[0] << " ran longer than " << timeoutSeconds << " s and was killed";
  return out;
}

RunOutput RunBinary(const std::vector<std::string>& args, const std::optional<std::vector<std::string>>& env,
                    const std::string& cwd, const std::optional<std::string>& stdinData) {
  std::vector<std::string> argv{VestakBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, env, cwd, stdinData);
}

std::vector<std::string> MinimalEnv(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  // Without a PATH here the child gets none, rather than an empty one.
  if (const char* path = ::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace vestak::testsupport
