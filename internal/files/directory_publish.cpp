/*
 * Handles directories that are built under a random private name and then renamed to their final
 * one. privateDirectoryName supplies the private name, and publishDirectoryNoReplace renames that
 * entry within the same parent directory. removeLeftoverPrivateDirectories recognises names with
 * the same prefix that were never renamed and removes those that are empty.
 */
#include "internal/files/directory_publish.hpp"

#include <cerrno>

#include "internal/files/write_access.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/random.hpp"

namespace vestak::files {

Result<std::string> privateDirectoryName(std::string_view prefix) { return platform::RandomName(prefix); }

Error removeLeftoverPrivateDirectories(const platform::RootFS& dir, std::string_view prefix) {
  auto entries = dir.ReadDir(".");
  if (!entries.ok()) return entries.error();
  for (const platform::DirEntry& e : *entries) {
    std::string_view name = e.name;
    if (!platform::IsRandomName(name, prefix)) continue;
    auto info = dir.Lstat(e.name);
    if (!info.ok()) {
      if (platform::IsNotExist(info.error())) continue;
      return info.error();
    }
    // Lstat describes a link itself, so a symlink with a matching name is skipped here, not
    // removed.
    if (!info->IsDir()) continue;
    Error removed = dir.RemoveDir(detail::writeKey(), e.name);
    // An entry that vanished or still holds something is no failure; POSIX lets rmdir report a
    // non-empty directory as ENOTEMPTY or EEXIST. Any other error ends the sweep, leaving later
    // entries unvisited.
    if (removed && !platform::IsNotExist(removed) && platform::ErrnoOf(removed) != ENOTEMPTY &&
        platform::ErrnoOf(removed) != EEXIST) {
      return removed;
    }
  }
  return Error();
}

bool isSingleEntryName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Backslash and colon count as separators too, so "a\b" and "c:x" are refused just like "a/b".
  return name.find_first_of("/\\:") == std::string_view::npos;
}

Error publishDirectoryNoReplace(const platform::RootFS& dir, std::string_view from, std::string_view to) {
  if (!dir.IsOpen() || !isSingleEntryName(from) || !isSingleEntryName(to)) {
    return Error::Make<platform::PathError>("renameat", std::string(from), EINVAL, std::string(to));
  }
  // renameat2 with RENAME_NOREPLACE: one step, on the entry itself, never
  // replacing; there is no fallback that could replace. A file system that
  // lacks the flag refuses it with EINVAL (an old kernel: ENOSYS).
  Error err = dir.RenameNoReplace(detail::writeKey(), from, to);
  // Only these two errno values get the explanation; other failures, such as an existing `to`, are
  // returned as they came.
  if (const auto* pe = err.As<platform::PathError>(); pe && (pe->err() == EINVAL || pe->err() == ENOSYS)) {
    return Error::Wrap("the file system does not support the no-replace rename that the protected " +
                           platform::Quote(to) + " creation needs: ",
                       err);
  }
  return err;
}

}  // namespace vestak::files
