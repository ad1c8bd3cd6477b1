#pragma once
// Runs a program from the search path and collects its standard output.

#include <string>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::gh {

/// Runs argv[0] (looked up on PATH) with the caller's environment, no
/// input and its error output discarded; waits without a time limit and
/// returns the whole standard output. A failure to start or a non-zero exit
/// status is an error.
Result<std::string> runProgram(const std::vector<std::string>& argv);

}  // namespace vestak::gh
