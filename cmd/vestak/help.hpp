#pragma once
// The help text of the program and of each command.

#include <string>

namespace CLI {
class App;
}

namespace vestak::cmd {

/// The full help of `command` (the program itself or one of its
/// commands), `root` being the program's parser.
std::string HelpText(const ::CLI::App& root, const ::CLI::App& command);

}  // namespace vestak::cmd
