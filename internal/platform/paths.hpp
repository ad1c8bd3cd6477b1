#pragma once
// Lexical path helpers for the slash-separated, project-relative paths
// vestak reads and writes.

#include <string>
#include <string_view>

namespace vestak::platform {

/// The lexical cleaning of a slash-separated path (repeated slashes joined,
/// "." elements dropped, "x/.." pairs dropped, no trailing slash; "" -> ".").
std::string CleanSlashPath(std::string_view p);

}  // namespace vestak::platform
