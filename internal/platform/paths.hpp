#pragma once
// Lexical path helpers for the slash-separated, project-relative paths
// vestak reads and writes.

#include <string>
#include <string_view>

namespace vestak::platform {

/// The lexical cleaning of a slash-separated path (repeated slashes joined,
/// "." elements dropped, "x/.." pairs dropped, no trailing slash; "" -> ".").
std::string CleanSlashPath(std::string_view p);

/// The last element of a slash-separated path: what follows the last
/// slash, or the whole path without one ("a/b.md" -> "b.md", "a/" -> "").
std::string BaseName(std::string_view path);

}  // namespace vestak::platform
