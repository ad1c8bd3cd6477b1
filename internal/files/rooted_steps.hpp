#pragma once
// Single writing steps on a rooted handle, for the writers that make their
// own directories or clear their own entries (a store below the git
// directory, a private parent, a file they own). Each is the one system
// call of its RootFS or File step, with that step's error as it is; a file
// is published whole through atomic_write.hpp instead.

#include <sys/types.h>

#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/file_lock.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/temp_cleanup.hpp"

namespace vestak::files {

/// Creates the one directory `path` with `mode` (its parent must exist).
Error makeDirectory(const platform::RootFS& root, std::string_view path, mode_t mode);
/// Removes the file, link or named pipe at `path`: never a directory, and
/// never a link's target.
Error deleteFile(const platform::RootFS& root, std::string_view path);
/// Removes the empty directory at `path`.
Error removeDirectory(const platform::RootFS& root, std::string_view path);
/// Removes the file, link or empty directory at `path`.
Error removeEntry(const platform::RootFS& root, std::string_view path);
/// Flushes the directory at `path` ("." for the root) to the disk.
Error syncDirectory(const platform::RootFS& root, std::string_view path);
/// Sets the permission bits of an open file.
Error setFileMode(platform::File& file, mode_t mode);
/// Makes `target` below `to` a second name of the file at `path` below
/// `from`, registered for removal on a fatal signal until `registration`
/// is released (platform::LinkRegisteredSecondName).
Error linkRegisteredSecondName(const platform::RootFS& from, std::string_view path, const platform::RootFS& to,
                               std::string_view target, platform::CleanupRegistration& registration);
/// Opens the lock file `name` (one component) directly in `dir`, created
/// with `mode` when missing (platform::OpenLockFile).
Result<platform::File> openLockFile(const platform::RootFS& dir, std::string_view name, mode_t mode);

}  // namespace vestak::files
