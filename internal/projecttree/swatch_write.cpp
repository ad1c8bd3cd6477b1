#include "internal/projecttree/swatch_write.hpp"

#include <string>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/quote.hpp"
#include "internal/projecttree/shell_starter.hpp"
#include "internal/projecttree/swatch_stage.hpp"
#include "internal/stage/swatch_file.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::projecttree {

namespace {

constexpr files::publishWords kSwatchWords{"temporary swatch file", "swatch destination", stage::kSwatchParentLabel};

// An existing swatch file is replaced through a temporary sibling and a
// rename, keeping its permission bits: a failed write (a full disk) leaves
// the old bytes in place. Only the file `read` describes is replaced; one
// that took its place or changed since is left as it is.
Result<stage::SwatchResult> replaceSwatch(const platform::RootFS& root, std::string_view path, std::string_view content,
                                          bool write, const platform::FileInfo& read) {
  if (write) {
    files::publishOptions options;
    options.recheck = files::unchangedSince(
        read, "swatch destination " + platform::Quote(path) + " changed meanwhile and was left as it is");
    files::publication replaced = files::publish(root, path, content, options, kSwatchWords);
    if (replaced.err) return replaced.err;
  }
  return stage::SwatchResult{std::string(path), stage::SwatchCategory::WouldOverwrite, {}};
}

// replaceSwatch after the backup of the file it replaces was kept.
Result<stage::SwatchResult> replaceKept(const platform::RootFS& root, std::string_view path, std::string_view content,
                                        bool write, const platform::FileInfo& read, userBackups* backups) {
  Result<stage::SwatchResult> replaced = replaceSwatch(root, path, content, write, read);
  if (backups) {
    if (replaced.ok())
      backups->settle(path);
    else
      backups->dropLinked(root, path);
  }
  return replaced;
}

// What stands at a swatch destination that is about to be read and
// replaced.
Result<platform::FileInfo> swatchToReplace(const platform::RootFS& root, std::string_view path) {
  auto info = root.Lstat(path);
  if (!info.ok()) return Error::Wrap("checking swatch " + platform::Quote(path) + ": ", info.error());
  return info;
}

// A swatch that would be rewritten in place must have no other name: the
// write would change that file too, possibly outside the project. Asked
// in a preview as well, so that it reports what the apply would meet. A
// second name in the backup storage was left by a run killed before its
// replace: it is vestak's, and removed when `write`.
Error refuseSharedSwatch(const platform::RootFS& root, std::string_view path, const platform::FileInfo& info,
                         userBackups* backups, bool write) {
  if (info.IsRegular() && info.nlink > 1) {
    std::string leftover;
    if (backups) {
      Result<std::string> found = backups->leftoverLink(root, path, info, write && info.nlink == 2);
      if (!found.ok()) return Error::Wrap("checking swatch " + platform::Quote(path) + ": ", found.error());
      leftover = *found;
    }
    if (!leftover.empty() && info.nlink == 2) return Error();
    return Error::Wrap("checking swatch " + platform::Quote(path) + ": swatch destination ",
                       files::sharedFileError(path, info.nlink, leftover));
  }
  return Error();
}

// Mode "always" with a regular file at the destination: rewritten only
// when its bytes differ.
Result<stage::SwatchResult> processAlways(const platform::RootFS& root, std::string_view path, std::string_view content,
                                          stage::ApplyMode mode, userBackups* backups) {
  auto read = swatchToReplace(root, path);
  if (!read.ok()) return read.error();
  auto onDisk = files::contentHashFile(root, path);
  if (!onDisk.ok()) return onDisk.error();
  if (*onDisk == files::contentHash(content))
    return stage::SwatchResult{std::string(path), stage::SwatchCategory::NoChange, {}};
  if (Error err = refuseSharedSwatch(root, path, *read, backups, stage::ShouldWrite(mode))) return err;
  if (backups) {
    if (Error err = backups->keepBeforeReplace(root, path, stage::ShouldWrite(mode))) return err;
  }
  return replaceKept(root, path, content, stage::ShouldWrite(mode), *read, backups);
}

}  // namespace

Result<stage::SwatchResult> processSwatch(const platform::RootFS& root, std::string_view path,
                                          swatch::AlterationMode alteration, std::string_view content,
                                          stage::ApplyMode mode,
                                          const files::publishHooks* hooks, userBackups* backups) {
  using swatch::AlterationMode;
  const std::string p(path);
  if (alteration == AlterationMode::Never)
    return stage::SwatchResult{p, stage::SwatchCategory::Skipped, stage::NamedReason::ModeNever};
  if (path == ".shellcheckrc" || path == ".editorconfig") {
    return processShellStarter(root, path, alteration, content, mode);
  }
  if (path == kIgnoreRootPath) return processIgnoreRoot(root, path, alteration, content, mode, hooks);

  auto present = stage::checkSwatchDestination(root, path, stage::ShouldWrite(mode));
  if (!present.ok()) return present.error();
  if (mode == stage::ApplyMode::ModeRecut) {
    if (!*present) return stage::writeSwatch(root, path, content, true, stage::SwatchCategory::WouldCopy);
    auto read = swatchToReplace(root, path);
    if (!read.ok()) return read.error();
    if (Error err = refuseSharedSwatch(root, path, *read, backups, true)) return err;
    if (backups) {
      // A file that already holds the swatch's bytes loses nothing.
      auto onDisk = files::contentHashFile(root, path);
      if (!onDisk.ok()) return onDisk.error();
      if (*onDisk != files::contentHash(content)) {
        if (Error err = backups->keepBeforeReplace(root, path, true)) return err;
      }
    }
    return replaceKept(root, path, content, true, *read, backups);
  }
  if (alteration != AlterationMode::Always && alteration != AlterationMode::FirstFit) {
    return Error::New("unknown alteration mode " + platform::Quote(swatch::word(alteration)) + " for swatch " +
                      platform::Quote(path));
  }
  if (!*present || alteration == AlterationMode::FirstFit) {
    return stage::firstFitSwatch(root, path, content, *present, stage::ShouldWrite(mode));
  }
  // A run killed right after linking a new file into place may have left
  // its temporary beside it.
  if (stage::ShouldWrite(mode)) {
    if (Error err = files::removeLeftoversBeside(root, path)) return err;
  }
  return processAlways(root, path, content, mode, backups);
}

}  // namespace vestak::projecttree
