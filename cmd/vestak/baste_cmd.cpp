#include "cmd/vestak/commands.hpp"

namespace vestak::cmd {

Error BasteCmd::Run() { return NotBuiltYet("baste"); }

}  // namespace vestak::cmd
