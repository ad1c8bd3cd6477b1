/*
 * Runs `baste` as the GitHub road of `alter` in preview mode.
 */
#include "cmd/vestak/alter_run.hpp"
#include "cmd/vestak/commands.hpp"

namespace vestak::cmd {

Error BasteCmd::Run() { return runAlterWithOptions(stage::ApplyMode::ModePreview, PolicyOrDefault(), false); }

}  // namespace vestak::cmd
