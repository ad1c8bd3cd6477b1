#include "cmd/vestak/commands.hpp"

#include <unistd.h>

#include "internal/platform/quote.hpp"

namespace vestak::cmd {

namespace {

platform::Writer& processStdout() {
  static platform::FdWriter w(STDOUT_FILENO);
  return w;
}

platform::Writer& processStderr() {
  static platform::FdWriter w(STDERR_FILENO);
  return w;
}

}  // namespace

vestak::output::Policy CommandRuntime::PolicyOrDefault() const {
  if (output) return *output;
  return vestak::output::Policy::New(stdoutWriter, stderrWriter, vestak::output::Format(vestak::output::kFormatAuto));
}

platform::Writer& CommandRuntime::Stdout() const {
  return stdoutWriter ? *stdoutWriter : processStdout();
}

platform::Writer& CommandRuntime::Stderr() const {
  return stderrWriter ? *stderrWriter : processStderr();
}

Error NotBuiltYet(std::string_view command) {
  return Error::New("command " + platform::Quote(command) + " is not built yet");
}

}  // namespace vestak::cmd
