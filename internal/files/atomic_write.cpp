/*
 * Publishes a file through a temporary sibling and removes files, flushing the parent directory
 * after either. publishFile calls publish, which checks, creates and opens the parent directory
 * and hands that handle to publishIn. There the steps run in a fixed order, and a common tail
 * closes and removes whatever they left. Messages are built from the writer's publishWords. The
 * names that temporaryName makes must stay recognisable to isTemporaryOf, or leftovers would no
 * longer be found.
 */
#include "internal/files/atomic_write.hpp"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "internal/files/rooted_files.hpp"
#include "internal/files/write_access.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/random.hpp"
#include "internal/platform/temp_cleanup.hpp"

namespace vestak::files {

namespace {

constexpr mode_t kNewFileMode = 0644;
// Owner-only while the content is incomplete; the final bits are set once it is written.
constexpr mode_t kTempFileMode = 0600;
constexpr std::string_view kTempInfix = ".tmp-";
// Must equal the number of characters that TempSiblingName appends, or isTemporaryName turns down
// the names made here.
constexpr size_t kTempRandomLength = 26;

// "<what> for \"<path>\": <cause>"
Error wrapFor(std::string_view what, std::string_view path, Error cause) {
  return Error::Wrap(std::string(what) + " for " + platform::Quote(path) + ": ", std::move(cause));
}

// "<what> for <object> \"<path>\": <cause>"
Error wrapFor(std::string_view what, std::string_view object, std::string_view path, Error cause) {
  return Error::Wrap(std::string(what) + " for " + std::string(object) + " " + platform::Quote(path) + ": ",
                     std::move(cause));
}

// "<what> \"<path>\": <cause>"
Error wrapPath(std::string_view what, std::string_view path, Error cause) {
  return Error::Wrap(std::string(what) + " " + platform::Quote(path) + ": ", std::move(cause));
}

// "<what> for \"<path>\": " or, without the path, "<what>: ".
Error stepError(const publishWords& words, std::string_view what, std::string_view path, Error cause) {
  // wrapSteps is looked at first: when it is false, namesPath has no effect.
  if (!words.wrapSteps) return cause;
  if (!words.namesPath) return Error::Wrap(std::string(what) + ": ", std::move(cause));
  return wrapFor(what, path, std::move(cause));
}

// "<what> \"<path>\": " or, without the path, "<what>: ".
Error destinationError(const publishWords& words, std::string_view what, std::string_view path, Error cause) {
  if (!words.wrapSteps) return cause;
  if (!words.namesPath) return Error::Wrap(std::string(what) + ": ", std::move(cause));
  return wrapPath(what, path, std::move(cause));
}

// The directory step's message: "<verb> directory for managed destination
// \"<path>\": " or, without the path, "<verb> <destination> directory: ".
Error directoryError(const publishWords& words, std::string_view verb, std::string_view path, Error cause) {
  if (!words.wrapSteps) return cause;
  if (!words.namesPath) {
    return Error::Wrap(std::string(verb) + " " + std::string(words.destination) + " directory: ", std::move(cause));
  }
  // With the path, the message takes the fixed kDestinationWords; the writer's own destination
  // word appears in the form without the path.
  return wrapFor(std::string(verb) + " directory", kDestinationWords.destination, path, std::move(cause));
}

// The directory step in a handle on the destination's parent.
Error syncIn(const platform::RootFS& dir, std::string_view path, const publishWords& words,
             const publishHooks& hooks) {
  if (Error err = runPublishHook(hooks.beforeDirectorySync, path)) return directoryError(words, "syncing", path, err);
  // Opening "." through the handle flushes the directory the file was published in, even if its
  // path names another one by now.
  auto opened = dir.OpenRead(".");
  if (!opened.ok()) return directoryError(words, "opening", path, opened.error());
  if (Error err = opened->Sync()) {
    // The directory is closed after a failed flush too, and both failures are reported; an empty
    // Error stands for a close that worked.
    Error closed = opened->Close();
    return Join({directoryError(words, "syncing", path, err),
                 closed ? directoryError(words, "closing", path, closed) : Error()});
  }
  if (Error err = opened->Close()) return directoryError(words, "closing", path, err);
  return Error();
}

// A failing callback, or else the step itself, with the step's message.
template <class Step>
Error hookThen(const publishHook& hook, std::string_view path, Step step) {
  // The callback's error takes the place of the step's, so the caller puts the same words before
  // either.
  if (Error err = runPublishHook(hook, path)) return err;
  return step();
}

}  // namespace

// Lstat describes the entry itself, so a link is seen as a link and does not lend its target's
// bits to the new file.
Result<mode_t> destinationMode(const platform::RootFS& root, std::string_view path) {
  auto info = root.Lstat(path);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return kNewFileMode;
    return wrapPath("checking managed destination", path, info.error());
  }
  if (info->IsSymlink()) return kNewFileMode;
  if (info->IsDir()) return Error::New("managed destination " + platform::Quote(path) + " is a directory");
  if (!info->IsRegular()) {
    return Error::New("managed destination " + platform::Quote(path) + " is not a regular file or symlink");
  }
  // Keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky: 04755 becomes
  // 0755.
  return static_cast<mode_t>(info->mode & 0777);
}

Result<std::string> temporaryName(std::string_view name) { return platform::TempSiblingName(name, kTempInfix); }

bool isTemporaryName(std::string_view entry) {
  // The last infix counts, as the destination's own name may hold ".tmp-" too. In "hooks.nix.tmp-"
  // plus 26 characters it is found at 9, and the random part starts at 9 + 5 = 14. An infix at 0
  // would leave no destination name, so that is refused.
  size_t at = entry.rfind(kTempInfix);
  if (at == std::string_view::npos || at == 0 || entry.find('/') != std::string_view::npos) return false;
  std::string_view random = entry.substr(at + kTempInfix.size());
  if (random.size() != kTempRandomLength) return false;
  return random.find_first_not_of(platform::kBase32Alphabet) == std::string_view::npos;
}

std::string temporaryPrefix(std::string_view name) { return std::string(name) + std::string(kTempInfix); }

bool isEarlierTemporaryName(std::string_view entry) { return entry.starts_with(".vestak-wiki-tmp-"); }

bool isTemporaryOf(std::string_view entry, std::string_view name) {
  // The exact length comes first: for "hooks.nix" it is 9 + 5 + 26 = 40. It also keeps substr in
  // range, which would throw for an entry shorter than the name. An empty name matches nothing.
  return !name.empty() && entry.size() == name.size() + kTempInfix.size() + kTempRandomLength &&
         entry.starts_with(name) && entry.substr(name.size()).starts_with(kTempInfix) &&
         isTemporaryName(entry);
}

Error removeLeftoverTemporaries(const platform::RootFS& dir, std::string_view name) {
  auto entries = dir.ReadDir(".");
  if (!entries.ok()) return entries.error();
  for (const platform::DirEntry& e : *entries) {
    if (!isTemporaryOf(e.name, name)) continue;
    // The listing's type may be unknown on some file systems: look again,
    // and only ever remove a regular file.
    auto info = dir.Lstat(e.name);
    if (!info.ok()) {
      // An entry that vanished after the listing is already gone, which is the wanted result; the
      // same holds for the removal below.
      if (platform::IsNotExist(info.error())) continue;
      return info.error();
    }
    if (!info->IsRegular()) continue;
    Error err = dir.RemoveFile(detail::writeKey(), e.name);
    if (err && !platform::IsNotExist(err)) return err;
  }
  return Error();
}

Error removeLeftoversBeside(const platform::RootFS& root, std::string_view path) {
  // The check comes before the open, so a parent that is a link is turned down before the
  // directory behind it is listed.
  if (checkParents(root, path, "destination parent")) return Error();
  auto dir = root.OpenRoot(parentDir(path));
  if (!dir.ok()) return Error();
  Error removed = removeLeftoverTemporaries(*dir, platform::BaseName(path));
  // The handle is closed before either error is returned. If both fail, the removal's error is the
  // one reported.
  Error closed = dir->Close();
  if (removed) return wrapFor("removing leftover temporary files", path, removed);
  if (closed) return wrapFor("closing directory", "destination", path, closed);
  return Error();
}

publication publishFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                        bool createOnly, const publishHooks& hooks) {
  // The other options keep their defaults: parents are created, leftovers are removed and the mode
  // comes from the destination.
  publishOptions options;
  options.createOnly = createOnly;
  return publish(root, path, content, options, kDestinationWords, hooks);
}

publication publish(const platform::RootFS& root, std::string_view path, std::string_view content,
                    const publishOptions& options, const publishWords& words, const publishHooks& hooks) {
  const std::string destination(words.destination);
  auto failed = [](Error err) {
    publication p;
    p.err = std::move(err);
    return p;
  };
  // Must come before directories are created, or they could be made below a parent that is then
  // refused.
  if (Error err = checkParents(root, path, words.parentLabel)) return failed(err);
  if (options.createParents) {
    if (Error err = rootedMkdirAll(root, parentDir(path), kDirMode)) {
      return failed(wrapFor("creating directories", destination, path, err));
    }
  }
  auto dir = root.OpenRoot(parentDir(path));
  if (!dir.ok()) return failed(wrapFor("opening directory", destination, path, dir.error()));
  publication p = publishIn(root, *dir, path, content, options, words, hooks);
  // A failed close is added to the error and leaves p.changed alone, since the file may be in
  // place already.
  if (Error err = dir->Close()) {
    p.err = Join({std::move(p.err), wrapFor("closing directory", destination, path, err)});
  }
  return p;
}

// Takes the destination in two ways: `path` below `root` serves the messages, the mode and the
// check of the parent, while the reads and writes in the directory use `name` in `dir`, so they
// stay in the directory that was opened.
publication publishIn(const platform::RootFS& root, const platform::RootFS& dir, std::string_view path,
                      std::string_view content, const publishOptions& options, const publishWords& words,
                      const publishHooks& hooks) {
  const std::string temporary(words.temporary);
  const std::string destination(words.destination);
  const std::string parent = parentDir(path);
  const std::string name = platform::BaseName(path);
  publication out;
  // For failures before a temporary exists; later ones have to pass through the tail that removes
  // it.
  auto fail = [&](Error err) {
    out.err = std::move(err);
    return out;
  };

  mode_t mode = kNewFileMode;
  // A given mode skips destinationMode and with it the refusal of directories and special files. A
  // directory at the destination then shows up as a failure of the rename.
  if (options.mode) {
    mode = *options.mode;
  } else {
    auto found = destinationMode(root, path);
    if (!found.ok()) return fail(found.error());
    mode = *found;
  }

  if (Error err = runPublishHook(hooks.beforeTempCreate, path)) {
    return fail(stepError(words, "creating " + temporary, path, err));
  }
  // Must run before the new temporary is created, as its name would match the same pattern and be
  // removed.
  if (options.removeLeftovers) {
    if (Error err = removeLeftoverTemporaries(dir, name)) {
      return fail(stepError(words, "removing leftover " + temporary, path, err));
    }
  }
  auto tmpName = temporaryName(name);
  if (!tmpName.ok()) return fail(stepError(words, "creating " + temporary, path, tmpName.error()));
  // Registered, so that an interrupt or a kill cannot leave it behind.
  platform::CleanupRegistration registration;
  auto created = platform::CreateRegisteredTemporary(detail::writeKey(), dir, *tmpName, kTempFileMode, registration);
  if (!created.ok()) return fail(stepError(words, "creating " + temporary, path, created.error()));

  // From here on the temporary file is closed and removed on every way out
  // unless it was published.
  platform::File tmp = std::move(*created);
  // True as long as the temporary's name may still exist; the tail removes the name while this is
  // set.
  bool nameHeld = true;

  // The directory the file goes to must still be the one at its path, so
  // that the file never lands in a directory moved there meanwhile.
  auto sameParent = [&]() -> Error {
    // Compares the open handle with whatever the path names now. The parent is read with Lstat, so
    // a link put in its place fails IsDir even when it leads to the same directory. For "." the
    // root itself is compared.
    auto inner = dir.LstatRoot();
    auto outer = parent == "." ? root.LstatRoot() : root.Lstat(parent);
    if (!inner.ok() || !outer.ok() || !outer->IsDir() || !platform::SameFile(*inner, *outer)) {
      return Error::New(std::string(words.parentLabel) + " changed");
    }
    return Error();
  };

  // Each return in here leaves the clean-up to the code after the lambda, so a new step needs none
  // of its own.
  auto steps = [&]() -> Error {
    if (options.afterTempCreate) {
      if (Error err = options.afterTempCreate(dir, *tmpName)) return err;
    }
    if (Error err = hookThen(hooks.beforeTempWrite, path, [&] { return tmp.Write(detail::writeKey(), content); })) {
      return stepError(words, "writing " + temporary, path, err);
    }
    // The bits are set while the file still has its temporary name, so no reader finds the
    // destination with 0600.
    if (Error err = hookThen(hooks.beforeTempChmod, path, [&] { return tmp.Chmod(detail::writeKey(), mode); })) {
      return stepError(words, "setting " + temporary + " permissions", path, err);
    }
    // The content is flushed before the rename; otherwise a crash could leave the new name on disk
    // with missing data.
    if (Error err = hookThen(hooks.beforeTempSync, path, [&] { return tmp.Sync(); })) {
      return stepError(words, "syncing " + temporary, path, err);
    }
    // Closing before the rename lets an error reported by close still stop the publication.
    if (Error err = hookThen(hooks.beforeTempClose, path, [&] { return tmp.Close(); })) {
      return stepError(words, "closing " + temporary, path, err);
    }
    if (options.recheck) {
      if (Error err = options.recheck(dir, name)) return err;
    }
    // Comes after the recheck, which is the writer's code and may take time, to keep the gap
    // before the rename or link short.
    if (Error err = sameParent()) return err;
    if (Error err = runPublishHook(hooks.beforeRename, path)) {
      return destinationError(words, "replacing " + destination, path, err);
    }
    if (!options.createOnly) {
      if (Error err = dir.Rename(detail::writeKey(), *tmpName, name)) {
        return destinationError(words, "replacing " + destination, path, err);
      }
      // The rename used up the temporary name, so neither the tail nor the signal clean-up has
      // anything left to remove.
      nameHeld = false;
      registration.Release();
      // Set before the directory flush, so a failed flush is reported together with the change
      // that did happen.
      out.changed = true;
    } else {
      // A hard link fails if the name exists, even as a dangling symlink, so looking and creating
      // are one step with no gap between them.
      if (Error err = dir.Link(detail::writeKey(), *tmpName, name)) {
        // Something appeared at the destination after it was inspected:
        // it wins and stays as it is.
        if (platform::IsExist(err)) {
          // Ends without an error. nameHeld is still true, so the tail removes the temporary.
          out.appeared = true;
          out.conflict = err;
          return Error();
        }
        // vfat, exFAT and some network file systems refuse hard links.
        if (const auto* pe = err.As<platform::PathError>(); pe && (pe->err() == EPERM || pe->err() == EOPNOTSUPP)) {
          err = Error::Wrap("the file system does not support the hard links that the protected " +
                                platform::Quote(path) + " creation needs: ",
                            err);
        }
        return destinationError(words, "creating protected " + destination, path, err);
      }
      // The file now has two names and is in place, whatever happens to the temporary one. If its
      // removal fails below, nameHeld stays true and the tail tries again.
      out.changed = true;
      if (Error err =
              hookThen(hooks.beforeRemove, path, [&] { return dir.RemoveFile(detail::writeKey(), *tmpName); })) {
        return stepError(words, "removing " + temporary, path, err);
      }
      nameHeld = false;
      registration.Release();
    }
    return syncIn(dir, path, words, hooks);
  };

  // The steps' error goes first, so the cause leads the joined message and clean-up failures
  // follow it. It may be empty; joining just empty errors gives success.
  std::vector<Error> errs{steps()};
  // Still open when a step up to the close failed.
  if (tmp.IsOpen()) {
    if (Error err = tmp.Close()) errs.push_back(stepError(words, "closing " + temporary, path, err));
  }
  // Reached after a failed step, after a create-only destination appeared, and after a failed
  // removal of the temporary. A name that is already gone counts as removed.
  if (nameHeld) {
    Error err = dir.RemoveFile(detail::writeKey(), *tmpName);
    if (err && !platform::IsNotExist(err)) errs.push_back(stepError(words, "removing " + temporary, path, err));
  }
  out.err = Join(std::move(errs));
  return out;
}

publishRecheck unchangedSince(const platform::FileInfo& read, std::string message) {
  // `read` is copied into the callback, which may run after the caller's variable has gone.
  return [read, message = std::move(message)](const platform::RootFS& dir, std::string_view name) -> Error {
    auto now = dir.Lstat(name);
    // A failed look counts as changed. An edit in place that keeps the length leaves device, inode
    // and size alone and shows in the modification time; a file renamed over the old one shows as
    // another inode.
    if (!now.ok() || !now->IsRegular() || !platform::SameFile(*now, read) || now->size != read.size ||
        now->mtimeNanos != read.mtimeNanos) {
      return Error::New(message);
    }
    return Error();
  };
}

publication removeFile(const platform::RootFS& root, std::string_view path, const publishHooks& hooks) {
  publication out;
  if (Error err = checkParents(root, path, kDestinationWords.parentLabel)) {
    out.err = err;
    return out;
  }
  if (Error err = hookThen(hooks.beforeRemove, path, [&] { return root.RemoveFile(detail::writeKey(), path); })) {
    out.err = wrapPath("removing managed destination", path, err);
    return out;
  }
  // Set before the flush, so a failed flush still tells the caller that the file is gone.
  out.changed = true;
  out.err = syncParentDirectory(root, path, hooks);
  return out;
}

// Finds the directory by its path, where syncIn uses a handle that is already open; removeFile has
// no such handle.
Error syncParentDirectory(const platform::RootFS& root, std::string_view path, const publishHooks& hooks) {
  if (Error err = runPublishHook(hooks.beforeDirectorySync, path)) {
    return wrapFor("syncing directory", kDestinationWords.destination, path, err);
  }
  auto dir = root.OpenRead(parentDir(path));
  if (!dir.ok()) return wrapFor("opening directory", kDestinationWords.destination, path, dir.error());
  // Flush the directory entry too, so a published file survives a crash.
  if (Error err = dir->Sync()) {
    Error closed = dir->Close();
    return Join({wrapFor("syncing directory", kDestinationWords.destination, path, err),
                 closed ? wrapFor("closing directory", kDestinationWords.destination, path, closed)
                        : Error()});
  }
  if (Error err = dir->Close()) {
    return wrapFor("closing directory", kDestinationWords.destination, path, err);
  }
  return Error();
}

}  // namespace vestak::files
