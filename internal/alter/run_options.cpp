/*
 * Supplies the fallback for an absent warning writer and builds the progress events, returning
 * early when no callback is set.
 */
#include "internal/alter/run_options.hpp"

namespace vestak::alter {

platform::Writer& Options::stderrWriter() const {
  // Static, so the returned reference stays valid after the call and is shared by all options
  // without a writer.
  static platform::DiscardWriter discard;
  return Stderr ? *Stderr : discard;
}

void Options::stage(std::string_view id, std::string_view label, std::string_view phase) const {
  if (!ProgressFunc) return;
  output::StageEvent event;
  event.ID = std::string(id);
  event.Label = std::string(label);
  event.Phase = std::string(phase);
  ProgressFunc(event);
}

void Options::stageError(const Error& err) const {
  if (!ProgressFunc) return;
  output::StageEvent event;
  event.ID = "execution";
  event.Label = "Vestak failed";
  event.Phase = std::string(output::kPhaseError);
  event.Err = err;
  ProgressFunc(event);
}

}  // namespace vestak::alter
