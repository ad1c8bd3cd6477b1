#pragma once
// Opening a file for inspection below a root: through real directories
// only, never through a link, and only the very file that was examined.

#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::files {

/// Opens the regular file at `path` ("/" or "\\" separators) below `root`
/// for reading. Every directory on the way must be a real directory, the
/// last element must not be empty, "." or "..", and must be a regular file
/// that is the same file once opened; otherwise "unsafe managed inspection
/// target". Status and open failures are returned unchanged.
Result<platform::File> openManagedInspectionFile(const platform::RootFS& root, std::string_view path);

}  // namespace vestak::files
