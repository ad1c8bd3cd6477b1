#pragma once
// Atomic writes of owned files. New content goes to an exclusive temporary
// sibling (mode 0600, "<path>.tmp-" and 26 random base-32 characters), is
// given its permission bits, flushed and closed, and then renamed over the
// destination, or hard-linked into place for create-only files, so that a
// reader sees the old file or the whole new one and never a partial write.
// Each step can be preceded by a callback; a failing callback fails that
// step with the step's own message.

#include <sys/types.h>

#include <functional>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::files {

/// One callback before a step; given the project-relative destination.
using managedHook = std::function<Error(std::string_view path)>;

/// Eight optional callbacks, one before each step; all absent is normal.
struct managedApplyHooks {
  managedHook beforeTempCreate;
  managedHook beforeTempWrite;
  managedHook beforeTempChmod;
  managedHook beforeTempSync;
  managedHook beforeTempClose;
  managedHook beforeRename;
  managedHook beforeRemove;
  managedHook beforeDirectorySync;
};

/// Runs one callback for a path: absent is success.
inline Error runManagedHook(const managedHook& hook, std::string_view path) {
  if (!hook) return Error();
  return hook(path);
}

/// Whether a write or removal changed the destination, beside its error:
/// a destination counts as changed once the new file is in place (or the
/// old one is gone), even when a later step fails.
struct [[nodiscard]] managedChange {
  bool changed = false;
  Error err;
};

/// The permission bits a new file at `path` must get: those of the regular
/// file there, else 0644 (also for a link, whose target is never looked
/// at). A directory or another kind of file is an error.
Result<mode_t> managedDestinationMode(const platform::RootFS& root, std::string_view path);

/// Publishes `content` at `path` below `root`, creating missing parent
/// directories with 0755. With `createOnly` the file is linked into place
/// without replacing anything: an entry that appeared at `path` meanwhile
/// is left untouched and the result is no change without an error.
/// Otherwise a regular file or link at `path` is replaced. No temporary
/// file is left behind unless its removal itself failed (then that failure
/// is joined to the error).
managedChange writeManagedFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                               bool createOnly, const managedApplyHooks& hooks = {});

/// The words of a publication's messages: "writing <temporary> for
/// \"PATH\"", "replacing <destination> \"PATH\"", and the label of
/// checkParents.
struct publishWords {
  std::string_view temporary;    ///< "temporary managed file"
  std::string_view destination;  ///< "managed destination"
  std::string_view parentLabel;  ///< "managed destination parent"
};

/// writeManagedFile for any writer, in its own words. The temporary file
/// is registered for removal on a fatal signal (platform/temp_cleanup.hpp).
managedChange publishFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                          bool createOnly, const publishWords& words, const managedApplyHooks& hooks = {});

/// Removes the regular file or link at `path` (never a link's target). A
/// missing destination is an error.
managedChange removeManagedFile(const platform::RootFS& root, std::string_view path,
                                const managedApplyHooks& hooks = {});

/// The directory step after a publication or removal: opens the parent
/// directory of `path` ("." at the root) below `root`, flushes it and
/// closes it again.
Error syncManagedDirectory(const platform::RootFS& root, std::string_view path, const managedApplyHooks& hooks = {});

}  // namespace vestak::files
