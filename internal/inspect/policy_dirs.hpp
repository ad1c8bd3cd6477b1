#pragma once
// The directories a policy inspection searches: the project directory made
// absolute, with the links of its parent resolved, and every directory
// above it up to the root.

#include <string>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::inspect {

/// `dir` made absolute against the working directory and cleaned (links
/// are not resolved).
Result<std::string> absoluteDir(const std::string& dir);

/// The parent of an absolute path ("/" for "/" itself).
std::string parentOf(const std::string& abs);

/// `dir` joined with `name`.
std::string joinDir(const std::string& dir, const std::string& name);

/// The links of `abs`'s parent resolved and its last name kept.
Result<std::string> resolveParent(const std::string& abs);

/// `root`, then each parent in turn, up to and including "/".
std::vector<std::string> dirsUpward(const std::string& root);

}  // namespace vestak::inspect
