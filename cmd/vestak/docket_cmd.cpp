#include "cmd/vestak/commands.hpp"

namespace vestak::cmd {

Error DocketCmd::Run() { return NotBuiltYet("docket"); }

}  // namespace vestak::cmd
