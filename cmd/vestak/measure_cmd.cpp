#include "cmd/vestak/commands.hpp"

namespace vestak::cmd {

Error MeasureCmd::Run() { return NotBuiltYet("measure"); }

}  // namespace vestak::cmd
