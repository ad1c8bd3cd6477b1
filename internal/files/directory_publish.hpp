#pragma once
// Publication of a directory made under a private name: it appears at its
// destination in one step and never replaces an entry that is there.

#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::files {

/// A private name for a directory being prepared: `prefix` and 26 random
/// base-32 characters.
Result<std::string> privateDirectoryName(std::string_view prefix);

/// Removes the empty directories in `dir` named by privateDirectoryName
/// with `prefix`: what a run killed before publishing its directory left.
/// A directory that holds anything is kept.
Error removeLeftoverPrivateDirectories(const platform::RootFS& dir, std::string_view prefix);

/// Whether `name` names one entry of a directory (not empty, ".", "..",
/// and without "/", "\\" or ":").
bool isSingleEntryName(std::string_view name);

/// Renames the entry `from` of `dir` to `to` in one step, acting on the
/// entry itself, and fails when `to` exists. A file system without the
/// no-replace rename says so, naming the protected creation of `to`.
Error publishDirectoryNoReplace(const platform::RootFS& dir, std::string_view from, std::string_view to);

}  // namespace vestak::files
