#include "internal/files/atomic_write.hpp"

#include <string>
#include <utility>
#include <vector>

#include "internal/files/rooted_files.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/random.hpp"
#include "internal/platform/temp_cleanup.hpp"

namespace vestak::files {

namespace {

constexpr publishWords kManagedWords{"temporary managed file", "managed destination", "managed destination parent"};
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kTempFileMode = 0600;
constexpr mode_t kDirMode = 0755;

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

// A failing callback, or else the step itself, with the step's message.
template <class Step>
Error hookThen(const managedHook& hook, std::string_view path, Step step) {
  if (Error err = runManagedHook(hook, path)) return err;
  return step();
}

}  // namespace

Result<mode_t> managedDestinationMode(const platform::RootFS& root, std::string_view path) {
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
  return static_cast<mode_t>(info->mode & 0777);
}

managedChange publishFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                          bool createOnly, const publishWords& words, const managedApplyHooks& hooks) {
  const std::string temporary(words.temporary);
  const std::string destination(words.destination);
  if (Error err = checkParents(root, path, words.parentLabel)) return {false, err};
  if (Error err = rootedMkdirAll(root, parentDir(path), kDirMode)) {
    return {false, wrapFor("creating directories", destination, path, err)};
  }
  auto mode = managedDestinationMode(root, path);
  if (!mode.ok()) return {false, mode.error()};

  if (Error err = runManagedHook(hooks.beforeTempCreate, path)) {
    return {false, wrapFor("creating " + temporary, path, err)};
  }
  auto name = platform::TempSiblingName(path);
  if (!name.ok()) return {false, wrapFor("creating " + temporary, path, name.error())};
  // Registered, so that an interrupt or a kill cannot leave it behind.
  platform::TempFileRegistration registration;
  auto created = platform::CreateRegisteredTemporary(root, *name, kTempFileMode, registration);
  if (!created.ok()) return {false, wrapFor("creating " + temporary, path, created.error())};

  // From here on the temporary file is closed and removed on every way out
  // unless it was published.
  platform::File tmp = std::move(*created);
  bool nameHeld = true;
  bool changed = false;

  auto publish = [&]() -> Error {
    if (Error err = hookThen(hooks.beforeTempWrite, path, [&] { return tmp.Write(content); })) {
      return wrapFor("writing " + temporary, path, err);
    }
    if (Error err = hookThen(hooks.beforeTempChmod, path, [&] { return tmp.Chmod(*mode); })) {
      return wrapFor("setting " + temporary + " permissions", path, err);
    }
    if (Error err = hookThen(hooks.beforeTempSync, path, [&] { return tmp.Sync(); })) {
      return wrapFor("syncing " + temporary, path, err);
    }
    if (Error err = hookThen(hooks.beforeTempClose, path, [&] { return tmp.Close(); })) {
      return wrapFor("closing " + temporary, path, err);
    }
    if (Error err = runManagedHook(hooks.beforeRename, path)) {
      return wrapPath("replacing " + destination, path, err);
    }
    if (!createOnly) {
      if (Error err = root.Rename(*name, path)) return wrapPath("replacing " + destination, path, err);
      nameHeld = false;
      registration.Release();
      changed = true;
    } else {
      if (Error err = root.Link(*name, path)) {
        // Something appeared at the destination after it was inspected:
        // it wins and stays as it is.
        if (platform::IsExist(err)) return Error();
        return wrapPath("creating protected " + destination, path, err);
      }
      changed = true;
      if (Error err = root.RemoveFile(*name)) return wrapFor("removing " + temporary, path, err);
      nameHeld = false;
      registration.Release();
    }
    return syncManagedDirectory(root, path, hooks);
  };

  std::vector<Error> errs{publish()};
  if (tmp.IsOpen()) {
    if (Error err = tmp.Close()) errs.push_back(wrapFor("closing " + temporary, path, err));
  }
  if (nameHeld) {
    Error err = root.RemoveFile(*name);
    if (err && !platform::IsNotExist(err)) errs.push_back(wrapFor("removing " + temporary, path, err));
  }
  return {changed, Join(std::move(errs))};
}

managedChange writeManagedFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                               bool createOnly, const managedApplyHooks& hooks) {
  return publishFile(root, path, content, createOnly, kManagedWords, hooks);
}

managedChange removeManagedFile(const platform::RootFS& root, std::string_view path, const managedApplyHooks& hooks) {
  if (Error err = checkParents(root, path, kManagedWords.parentLabel)) return {false, err};
  if (Error err = hookThen(hooks.beforeRemove, path, [&] { return root.RemoveFile(path); })) {
    return {false, wrapPath("removing managed destination", path, err)};
  }
  return {true, syncManagedDirectory(root, path, hooks)};
}

Error syncManagedDirectory(const platform::RootFS& root, std::string_view path, const managedApplyHooks& hooks) {
  if (Error err = runManagedHook(hooks.beforeDirectorySync, path)) {
    return wrapFor("syncing directory", "managed destination", path, err);
  }
  auto dir = root.OpenRead(parentDir(path));
  if (!dir.ok()) return wrapFor("opening directory", "managed destination", path, dir.error());
  // Flush the directory entry too, so a published file survives a crash.
  if (Error err = dir->Sync()) {
    Error closed = dir->Close();
    return Join({wrapFor("syncing directory", "managed destination", path, err),
                 closed ? wrapFor("closing directory", "managed destination", path, closed)
                        : Error()});
  }
  if (Error err = dir->Close()) {
    return wrapFor("closing directory", "managed destination", path, err);
  }
  return Error();
}

}  // namespace vestak::files
