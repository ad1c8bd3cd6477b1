#pragma once
// Guarded reads of project files for the social cards: no link anywhere on
// the way, regular files only, a cap on every read, and a missing file (or
// a missing ancestor) reported as absent rather than as an error.

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::social {

/// Caps of the guarded reads, by kind of file.
inline constexpr uint64_t kStylesheetCap = 524288;
inline constexpr uint64_t kDemoImageCap = 524288;
inline constexpr uint64_t kIconCap = 2097152;
inline constexpr uint64_t kPreviewImageCap = 10485760;
inline constexpr uint64_t kCardFileCap = 4194304;

/// The cleaned project-relative directory of a Pages path ("pages" for a
/// blank text, "." for the project root). A backslash or a leading "/" is
/// refused, and so is a path that climbs out of the project.
Result<std::string> cleanRelativeDir(std::string_view text);

/// Every existing ancestor directory of `path` must be a real directory.
Error checkRootParents(const platform::RootFS& root, std::string_view path);

/// Whether a regular file of at most `maxSize` bytes stands at `path`;
/// missing (or below a missing directory) is false without an error.
Result<bool> checkRootRegularFile(const platform::RootFS& root, std::string_view path, uint64_t maxSize);

/// The bytes of the regular file at `path`, read with the cap; `exists` is
/// false (and the bytes empty) when the file is missing.
struct rootFileRead {
  std::string bytes;
  bool exists = false;
};
Result<rootFileRead> readRootRegularFile(const platform::RootFS& root, std::string_view path, uint64_t maxSize);

}  // namespace vestak::social
