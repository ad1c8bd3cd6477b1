#pragma once
// The one way vestak writes or replaces a file. New content goes to an
// exclusive temporary sibling (mode 0600, "<path>.tmp-" and 26 random
// base-32 characters), registered for removal on a fatal signal, is given
// its permission bits, flushed and closed, and then renamed over the
// destination, or hard-linked into place for create-only files, so that a
// reader sees the old file or the whole new one and never a partial write.
// Temporaries of that scheme that a killed run left beside the destination
// are removed first. Each step can be preceded by a callback; a failing
// callback fails that step with the step's own message.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::files {

/// One callback before a step; given the project-relative destination.
using publishHook = std::function<Error(std::string_view path)>;

/// Eight optional callbacks, one before each step; all absent is normal.
struct publishHooks {
  publishHook beforeTempCreate;
  publishHook beforeTempWrite;
  publishHook beforeTempChmod;
  publishHook beforeTempSync;
  publishHook beforeTempClose;
  publishHook beforeRename;
  publishHook beforeRemove;
  publishHook beforeDirectorySync;
};

/// Runs one callback for a path: absent is success.
inline Error runPublishHook(const publishHook& hook, std::string_view path) {
  if (!hook) return Error();
  return hook(path);
}

/// The permission bits a new file at `path` must get: those of the regular
/// file there, else 0644 (also for a link, whose target is never looked
/// at). A directory or another kind of file is an error.
Result<mode_t> destinationMode(const platform::RootFS& root, std::string_view path);

/// The words of a publication's messages: "writing <temporary> for
/// \"PATH\"", "replacing <destination> \"PATH\"", and the label of
/// checkParents.
struct publishWords {
  std::string_view temporary;    ///< "temporary managed file"
  std::string_view destination;  ///< "managed destination"
  std::string_view parentLabel;  ///< "managed destination parent"
  /// False: messages leave the path out ("writing <temporary>: ",
  /// "replacing <destination>: ", "syncing <destination> directory: ").
  bool namesPath = true;
  /// False: every failure is returned as it is, without a step's words.
  bool wrapSteps = true;
};

/// The words of publishFile and removeFile, for the writers that have
/// none of their own.
inline constexpr publishWords kDestinationWords{"temporary managed file", "managed destination",
                                                "managed destination parent"};

/// A last look, just before the rename or link, at the directory handle
/// the file is published in and the destination's name there; an error
/// stops the publication with that error.
using publishRecheck = std::function<Error(const platform::RootFS& dir, std::string_view name)>;

/// A last look that lets a replacing publication go ahead only while the
/// destination is still the regular file `read` describes (device, inode,
/// size and modification time): what the writer read or backed up is what
/// it replaces. Otherwise the publication stops with `message`, and the
/// destination keeps the bytes that are there.
publishRecheck unchangedSince(const platform::FileInfo& read, std::string message);

/// What a writer asks of a publication beyond its content.
struct publishOptions {
  /// Link into place, never replacing: an entry that appeared meanwhile
  /// stays (the result then has `appeared`). Otherwise rename over it.
  bool createOnly = false;
  /// The permission bits to give; absent: those of the regular file at
  /// the destination, else 0644 (destinationMode).
  std::optional<mode_t> mode;
  /// Create missing parent directories (0755).
  bool createParents = true;
  /// Called once the temporary is complete, before the parent directory's
  /// identity is confirmed again and the rename or link.
  publishRecheck recheck;
  /// Remove the destination's leftover temporaries before writing.
  bool removeLeftovers = true;
  /// Called once the temporary exists, with the directory handle and the
  /// temporary's name there; its error stops the publication as it is.
  std::function<Error(const platform::RootFS& dir, std::string_view temporary)> afterTempCreate;
};

/// The outcome of every publication or removal of a file.
struct [[nodiscard]] publication {
  /// The destination changed: the new file is in place (or the old one
  /// is gone), also when a later step failed and `err` says so.
  bool changed = false;
  /// A create-only publication met an entry that appeared at the
  /// destination, which stays as it is.
  bool appeared = false;
  Error err;
  /// With `appeared`: the refused link's own failure ("file exists"), for
  /// a writer that treats the appearance as an error.
  Error conflict;
};

/// Publishes `content` at `path` below `root` with `options`, in the
/// writer's words. The parent directory is opened once; before the
/// rename or link it must still be the directory at its path ("<parent
/// label> changed" otherwise).
publication publish(const platform::RootFS& root, std::string_view path, std::string_view content,
                    const publishOptions& options, const publishWords& words, const publishHooks& hooks = {});

/// publish() in `dir`, an open handle on the parent directory of `path`
/// below `root` (a writer that created that directory itself holds it).
publication publishIn(const platform::RootFS& root, const platform::RootFS& dir, std::string_view path,
                      std::string_view content, const publishOptions& options, const publishWords& words,
                      const publishHooks& hooks = {});

/// Publishes `content` at `path` below `root` in kDestinationWords,
/// creating missing parent directories with 0755. With `createOnly` the
/// file is linked into place without replacing anything: an entry that
/// appeared at `path` meanwhile is left untouched and the result is no
/// change without an error (`appeared` set). Otherwise a regular file or
/// link at `path` is replaced. No temporary file is left behind unless its
/// removal itself failed (then that failure is joined to the error). The
/// temporary file is registered for removal on a fatal signal
/// (platform/temp_cleanup.hpp).
publication publishFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                        bool createOnly, const publishHooks& hooks = {});

/// The temporary sibling name of a destination named `name` (one
/// component): "<name>.tmp-" and 26 random base-32 characters.
Result<std::string> temporaryName(std::string_view name);

/// True when `entry` (one component) is a temporary of the destination
/// named `name` under the scheme of temporaryName.
bool isTemporaryOf(std::string_view entry, std::string_view name);

/// True when `entry` (one component) is a temporary of any destination.
bool isTemporaryName(std::string_view entry);

/// What every temporary of a destination named `name` begins with.
std::string temporaryPrefix(std::string_view name);

/// True when `entry` (one component) is a temporary of the naming scheme
/// of earlier versions (".vestak-wiki-tmp-" and random characters, once
/// used for wiki pages), which a run killed then may still have left in
/// its recovery data.
bool isEarlierTemporaryName(std::string_view entry);

/// Removes the regular files in `dir` that are temporaries of the
/// destination named `name`, left by a run that was killed. Nothing else
/// is touched.
Error removeLeftoverTemporaries(const platform::RootFS& dir, std::string_view name);

/// removeLeftoverTemporaries for the destination at `path` below `root`,
/// for a writer that finds nothing to write there: a killed run may have
/// linked the file into place and left its temporary. A parent directory
/// that is missing or not a real directory holds nothing of ours.
Error removeLeftoversBeside(const platform::RootFS& root, std::string_view path);

/// Removes the regular file or link at `path` (never a link's target),
/// in kDestinationWords. A missing destination is an error.
publication removeFile(const platform::RootFS& root, std::string_view path, const publishHooks& hooks = {});

/// The directory step after a publication or removal: opens the parent
/// directory of `path` ("." at the root) below `root`, flushes it and
/// closes it again.
Error syncParentDirectory(const platform::RootFS& root, std::string_view path, const publishHooks& hooks = {});

}  // namespace vestak::files
