#pragma once
// Runs a program from the search path (the GitHub CLI) and collects its
// standard output. Git is never run this way: see platform::RunGit.

#include <chrono>
#include <string>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::gh {

/// Runs argv[0] (looked up on PATH) with the caller's environment, no
/// input and its error output dropped, and returns the whole standard
/// output. A failure to start, a non-zero exit status or, with a non-zero
/// `timeout`, running past it is an error.
Result<std::string> runProgram(const std::vector<std::string>& argv,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

}  // namespace vestak::gh
