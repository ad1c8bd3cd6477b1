#include "cmd/vestak/commands.hpp"

namespace vestak::cmd {

Error SocialCmd::Run() { return NotBuiltYet("social"); }

}  // namespace vestak::cmd
