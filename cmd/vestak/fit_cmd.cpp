#include "cmd/vestak/commands.hpp"

namespace vestak::cmd {

Error FitCmd::Run() { return NotBuiltYet("fit"); }

}  // namespace vestak::cmd
