#pragma once
#include <string>
#include <vector>

#include "internal/platform/writer.hpp"

namespace vestak::cmd {

/// A writer over a process stream (stdout or stderr).
platform::Writer& StdStream(FILE* f);

/// Parses the arguments (without the program name), runs the chosen
/// command and returns the exit status: 0, 1 or 80 (or a child's code).
int Run(const std::vector<std::string>& args, platform::Writer& out, platform::Writer& err);

}  // namespace vestak::cmd
