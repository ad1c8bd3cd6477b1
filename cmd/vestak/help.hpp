#pragma once
// The help text of the program and of each command.

#include <map>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vestak::cmd {

/// The allowed values of value options, by option name ("--format").
using HelpAllowedValues = std::map<std::string, std::vector<std::string>>;

/// The full help of `command` (the program itself or one of its
/// commands), `root` being the program's parser.
std::string HelpText(const ::CLI::App& root, const ::CLI::App& command, const HelpAllowedValues& allowed);

}  // namespace vestak::cmd
