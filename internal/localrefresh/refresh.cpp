/*
 * Brings requested managed files up to date in two passes. Apply checks the request and opens the
 * project root, then prepareLocalFile fills one localFile per path with an open parent handle, the
 * inspected entry and the new bytes. The second pass skips files whose bytes already match and
 * publishes the others, running recheck before the write and again in the rename hook. Files are
 * replaced one by one, so a failure leaves earlier replacements in place and still lists them.
 */
#include "internal/localrefresh/refresh.hpp"

#include <set>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/stage/marker.hpp"

namespace vestak::localrefresh {

namespace {

constexpr std::string_view kParentLabel = "local-only destination parent";

// Matches the exact spelling only. The pointer refers into with.Destinations, so that vector must
// stay unchanged while the pointer is used.
const stage::refreshDestination* findDestination(const parts& with, const std::string& path) {
  for (const stage::refreshDestination& d : with.Destinations) {
    if (d.Path == path) return &d;
  }
  return nullptr;
}

Error unsupported(const std::string& path) {
  return Error::New("path " + platform::Quote(path) + " is not supported by local-only alteration");
}

Error notEnabled(const std::string& path) {
  return Error::New("local-only destination " + platform::Quote(path) + " is not enabled in the config");
}

Error changedAfterPreflight(const std::string& path) {
  return Error::New("local-only destination " + platform::Quote(path) + " changed after preflight");
}

/// One prepared file: its parent handle, what was inspected there, the
/// new bytes and what they rest on.
struct localFile {
  // Borrowed from the caller of Apply. It must be set before prepareLocalFile, because inspect
  // calls through it.
  const parts* with = nullptr;
  std::string name;
  platform::RootFS parent;
  platform::FileInfo parentInfo;
  stage::refreshedEntry before;
  stage::refreshRendering next;

  // Serves both the first look and each recheck, so the two results can be compared. It looks up
  // only the last path component, through the held parent handle.
  Result<stage::refreshedEntry> inspect() const {
    Result<stage::refreshedEntry> snap = with->Inspect(parent, platform::BaseName(name));
    if (!snap.ok()) {
      std::string cause = with->InspectionCause ? with->InspectionCause(snap.error()) : snap.error().Message();
      return Error::Make<localInspectionError>(name, snap.error(), std::move(cause));
    }
    return snap;
  }

  /// The same regular file with the same bytes as in preparation.
  bool unchangedSince(const stage::refreshedEntry& now) const {
    // Identity and bytes must both match: an edit in place fails on the bytes, and a new file with
    // equal bytes fails on the identity.
    return now.Content && now.Identity && before.Identity && platform::SameFile(*now.Identity, *before.Identity) &&
           now.Content == before.Content;
  }

  Error recheck(const platform::RootFS& root) const {
    if (Error err = files::checkParents(root, name, kParentLabel)) return err;
    Result<platform::FileInfo> dir = root.Lstat(files::parentDir(name));
    // The held handle keeps pointing at the original directory even after a rename. Looking the
    // path up again from the root shows whether the name still leads to that directory; without
    // this, the write could land in one that was moved away.
    if (!dir.ok() || !dir->IsDir() || !platform::SameFile(*dir, parentInfo)) {
      return Error::New("local-only parent for " + platform::Quote(name) + " changed after preflight");
    }
    Result<stage::refreshedEntry> now = inspect();
    if (!now.ok()) return now.error();
    if (!unchangedSince(*now)) return changedAfterPreflight(name);
    if (next.Recheck) return next.Recheck(root);
    return Error();
  }
};

Error prepareLocalFile(const platform::RootFS& root, const config::Config& cfg, const std::string& projectDir,
                       const stage::refreshDestination& dest, localFile& file) {
  const std::string& path = dest.Path;
  file.name = path;
  // Asked before the disk is touched, so a disabled destination gets the same answer whether or
  // not its file exists.
  if (dest.Requested && !dest.Requested(cfg)) return notEnabled(path);
  if (Error err = files::checkParents(root, path, kParentLabel)) return err;
  Result<platform::RootFS> parent = root.OpenRoot(files::parentDir(path));
  if (!parent.ok()) return parent.error();
  file.parent = std::move(*parent);
  Result<platform::FileInfo> parentInfo = file.parent.LstatRoot();
  if (!parentInfo.ok()) return parentInfo.error();
  file.parentInfo = *parentInfo;

  Result<stage::refreshedEntry> before = file.inspect();
  if (!before.ok()) return before.error();
  file.before = std::move(*before);
  if (!file.before.Content || !stage::hasManagedMarker(*file.before.Content, path)) {
    return Error::New("local-only destination " + platform::Quote(path) +
                      " must be an existing regular file owned by Vestak");
  }

  Result<std::optional<stage::refreshRendering>> rendered = dest.Render(cfg, projectDir);
  if (!rendered.ok()) return rendered.error();
  // Render can also decline by returning no value, which is reported like a destination that was
  // not requested.
  if (!*rendered) return notEnabled(path);
  file.next = std::move(**rendered);
  return Error();
}

}  // namespace

std::string localInspectionError::Message() const {
  return "inspecting local-only destination " + platform::Quote(name_) + ": " + cause_;
}

LocalRefreshResult Apply(const parts& with, const config::Config* cfg, const std::string& projectDir,
                         const std::vector<std::string>& paths, const files::publishHooks& writeHooks) {
  if (!cfg || paths.empty()) {
    return {{}, Error::New("local-only alteration requires a config and at least one path")};
  }
  if (with.ValidateConfig) {
    if (Error err = with.ValidateConfig(*cfg)) return {{}, err};
  }
  std::vector<const stage::refreshDestination*> requested;
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    const stage::refreshDestination* dest = findDestination(with, path);
    if (!dest) return {{}, unsupported(path)};
    // Two entries for one path would both rest on the old file, and the first replacement would
    // make the recheck of the second fail.
    if (!seen.insert(path).second) {
      return {{}, Error::New("duplicate local-only path " + platform::Quote(path))};
    }
    requested.push_back(dest);
  }
  // Lstat does not follow a final link, so a symlink to a directory fails the IsDir test below.
  Result<platform::FileInfo> dirInfo = platform::LstatPath(projectDir);
  if (!dirInfo.ok()) return {{}, dirInfo.error()};
  if (!dirInfo->IsDir()) return {{}, Error::New("local-only project root must be a directory, not a symlink")};
  Result<platform::RootFS> opened = platform::RootFS::Open(projectDir);
  if (!opened.ok()) return {{}, opened.error()};
  platform::RootFS root = std::move(*opened);

  // One slot per path in request order. If preparation stops early, later slots hold no open
  // parent, and finish closes only those that are open.
  std::vector<localFile> prepared(paths.size());
  auto finish = [&](LocalRefreshResult out) -> LocalRefreshResult {
    std::vector<Error> errs{std::move(out.err)};
    for (localFile& file : prepared) {
      if (file.parent.IsOpen()) errs.push_back(file.parent.Close());
    }
    errs.push_back(root.Close());
    out.err = Join(std::move(errs));
    return out;
  };

  // Phase one: everything inspected and rendered, nothing written.
  for (size_t i = 0; i < requested.size(); ++i) {
    prepared[i].with = &with;
    if (Error err = prepareLocalFile(root, *cfg, projectDir, *requested[i], prepared[i])) {
      return finish({{}, err});
    }
  }
  // Phase two: each changed file re-checked, then replaced.
  LocalRefreshResult out;
  for (const localFile& file : prepared) {
    // A file that is already current is neither rechecked nor written, and is not listed as
    // changed.
    if (file.before.Content && *file.before.Content == file.next.Content) continue;
    if (Error err = file.recheck(root)) {
      out.err = err;
      return finish(std::move(out));
    }
    files::publishHooks hooks = writeHooks;
    // The caller's hook runs first so that the recheck also sees changes made during it. This
    // leaves the recheck as the last step of the hook before the rename.
    hooks.beforeRename = [&](std::string_view at) -> Error {
      if (Error err = files::runPublishHook(writeHooks.beforeRename, at)) return err;
      return file.recheck(root);
    };
    files::publication written = files::publishFile(file.parent, platform::BaseName(file.name), file.next.Content,
                                                    /*createOnly=*/false, hooks);
    // Recorded before the error is examined, so a file that was replaced and then hit an error is
    // still reported.
    if (written.changed) out.value.push_back(file.name);
    if (written.err) {
      out.err = written.err;
      return finish(std::move(out));
    }
  }
  return finish(std::move(out));
}

}  // namespace vestak::localrefresh
