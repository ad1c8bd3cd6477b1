#pragma once
// Rooted-file helpers: every file a run reads or writes is reached through
// a handle rooted at the project directory. On
// top of that confinement they refuse destinations below a link or a
// file, treat a link at a destination as a missing file, create missing
// parents one by one and publish files whole.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::files {

/// The permission bits of a directory this package creates.
inline constexpr mode_t kDirMode = 0755;

/// The pair of hooks that directory creation offers every directory it is
/// about to create (`publish`: handled means the caller must not create
/// it) and has walked (`observe`: with its status and whether this run
/// created it). Either hook may be empty.
struct parentObserver {
  std::function<Result<bool>(const platform::RootFS& root, std::string_view path, mode_t mode)> publish;
  std::function<Error(std::string_view path, const platform::FileInfo& info, bool created)> observe;

  explicit operator bool() const { return publish || observe; }
};

/// The lexically shortest form of a slash-separated path: repeated and
/// trailing slashes, "." elements and "x/.." pairs removed; "" becomes ".".
std::string cleanPath(std::string_view path);
/// The directory part of `path`, cleaned ("." when it has none).
std::string parentDir(std::string_view path);
/// True for a relative, non-empty path that stays below its start once
/// cleaned (no leading ".." element).
bool isLocalPath(std::string_view path);

/// Every existing ancestor of `path` must be a real directory. Stops at
/// the first missing one. `label` opens every message: "<label> \"a\" is a
/// symlink", "<label> \"a/b\" is not a directory", "checking <label>
/// \"a\": <cause>". The destination itself is not looked at.
Error checkParents(const platform::RootFS& root, std::string_view path, std::string_view label);

/// Whether a regular file stands at `path`. A link there counts as
/// missing, and is removed (the link itself) when `removeLink` is set. A
/// directory or another kind of file is an error.
Result<bool> prepareSwatchDestination(const platform::RootFS& root, std::string_view path, bool removeLink);

/// Creates `dir` and its missing ancestors one by one with `mode`, offering
/// each to `observer` (may be null). Every component must end up a real
/// directory. `dir` must be local.
Error rootedMkdirAll(const platform::RootFS& root, std::string_view dir, mode_t mode,
                     const parentObserver* observer = nullptr);

/// Creates the missing parents of `path` (0755) and publishes `content`
/// there through a temporary sibling (atomic_write.hpp): a new file gets
/// 0644 and is linked into place, never over a file that appeared
/// meanwhile (an error); a replaced one keeps its permission bits and is
/// replaced only while it is still the file looked at first (an error
/// otherwise, the file left as it is). A link at `path` is refused, and so
/// is a regular file with more than one hard link, whose other names would
/// silently keep the old bytes.
Error writeFileWithParentObserver(const platform::RootFS& root, std::string_view path, std::string_view content,
                                  const parentObserver* observer);
/// writeFileWithParentObserver without an observer.
Error writeFile(const platform::RootFS& root, std::string_view path, std::string_view content);

/// The SHA-256 of the whole regular file at `path` (raw bytes).
Result<std::string> contentHashFile(const platform::RootFS& root, std::string_view path);
/// The SHA-256 of `content` (raw bytes).
std::string contentHash(std::string_view content);

/// The error for a regular file at `path` that has `links` names; writing
/// it in place would change the file under every other name too. A
/// `known` other name (a backup) is named in the message.
Error sharedFileError(std::string_view path, uint64_t links, std::string_view known = {});

}  // namespace vestak::files
