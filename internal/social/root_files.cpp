/*
 * Reads project files below a root after checking their paths. cleanRelativeDir works on the path
 * text alone. The other functions stack: readRootRegularFile asks checkRootRegularFile, which asks
 * checkRootParents, and bytes are read only after these pass. Failures come back as Error values
 * that carry the quoted path.
 */
#include "internal/social/root_files.hpp"

#include <fmt/format.h>

#include "internal/files/rooted_files.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::social {

using platform::Quote;

namespace {

Error tooLarge(std::string_view path, uint64_t maxSize) {
  return Error::New(fmt::format("{} exceeds maximum size of {} bytes", Quote(path), maxSize));
}

}  // namespace

Result<std::string> cleanRelativeDir(std::string_view text) {
  std::string trimmed = std::string(platform::TrimUnicodeSpace(text));
  if (trimmed.empty()) return std::string("pages");
  if (trimmed.find('\\') != std::string::npos || trimmed.front() == '/') {
    return Error::New("social pages path " + Quote(text) + " must be a relative path");
  }
  std::string cleaned = files::cleanPath(trimmed);
  // Climbing out shows as a leading ".." only once the path is cleaned: "a/../../b" becomes "../b"
  // and is refused, while "a/.." becomes "." and passes.
  if (cleaned == ".." || cleaned.starts_with("../")) {
    return Error::New("social pages path " + Quote(text) + " escapes project root");
  }
  return cleaned;
}

Error checkRootParents(const platform::RootFS& root, std::string_view path) {
  return files::checkParents(root, path, "parent");
}

Result<bool> checkRootRegularFile(const platform::RootFS& root, std::string_view path, uint64_t maxSize) {
  if (Error err = checkRootParents(root, path)) return err;
  auto info = root.Lstat(path);
  if (!info.ok()) {
    // Absence is a normal answer here, so it is split from the other Lstat failures, which stay
    // errors.
    if (platform::IsNotExist(info.error())) return false;
    return Error::Wrap("inspecting " + Quote(path) + ": ", info.error());
  }
  if (info->IsSymlink()) return Error::New(Quote(path) + " is a symlink");
  if (!info->IsRegular()) return Error::New(Quote(path) + " is not a regular file");
  if (info->size > maxSize) return tooLarge(path, maxSize);
  return true;
}

Result<rootFileRead> readRootRegularFile(const platform::RootFS& root, std::string_view path, uint64_t maxSize) {
  auto exists = checkRootRegularFile(root, path, maxSize);
  if (!exists.ok()) return exists.error();
  if (!*exists) return rootFileRead{};
  auto file = root.OpenRead(path);
  if (!file.ok()) return Error::Wrap("opening " + Quote(path) + ": ", file.error());
  // The type and size checks run again on the opened handle, since the entry may have changed
  // between Lstat and the open.
  auto info = file->Stat();
  if (!info.ok()) return Error::Wrap("reading metadata for " + Quote(path) + ": ", info.error());
  if (!info->IsRegular()) return Error::New(Quote(path) + " is not a regular file");
  if (info->size > maxSize) return tooLarge(path, maxSize);
  // The file can still grow after Stat, so the read carries its own cap and reports it with the
  // same message as the size checks.
  auto bytes = file->ReadAllLimited(maxSize);
  if (!bytes.ok()) {
    if (bytes.error().Is<platform::ErrTooLarge>()) return tooLarge(path, maxSize);
    return Error::Wrap("reading " + Quote(path) + ": ", bytes.error());
  }
  return rootFileRead{std::move(*bytes), true};
}

}  // namespace vestak::social
