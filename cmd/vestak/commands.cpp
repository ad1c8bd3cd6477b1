/*
 * Supplies what the command records share: a policy, two writers and a builder for stage events.
 * Values stored by the runner win, and the fallbacks serve records built by hand.
 */
#include "cmd/vestak/commands.hpp"

#include "internal/platform/quote.hpp"

namespace vestak::cmd {

vestak::output::Policy CommandRuntime::PolicyOrDefault() const {
  if (output) return *output;
  // Built anew on each call and not stored in the record, so a command should fetch its policy
  // once and keep it.
  return vestak::output::Policy::New(stdoutWriter, stderrWriter, vestak::output::Format(vestak::output::kFormatAuto));
}

platform::Writer& CommandRuntime::Stdout() const {
  return stdoutWriter ? *stdoutWriter : platform::ProcessStdout();
}

platform::Writer& CommandRuntime::Stderr() const {
  return stderrWriter ? *stderrWriter : platform::ProcessStderr();
}

vestak::output::StageEvent CommandStageEvent(std::string_view id, std::string_view label, std::string_view phase,
                                             Error err) {
  vestak::output::StageEvent e;
  e.ID = std::string(id);
  e.Label = std::string(label);
  e.Phase = std::string(phase);
  e.Err = std::move(err);
  return e;
}

}  // namespace vestak::cmd
