#pragma once
// Where the cards of a run go, and how each file is written: compared with
// what is there, left alone when equal, otherwise replaced through a
// temporary sibling and a rename. A dry run compares and reports the same
// rows without creating anything.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/social/asset_result.hpp"

namespace vestak::social {

struct outputTarget {
  /// The handle the cards are read and written through; null only in a
  /// dry run whose outside directory does not exist.
  const platform::RootFS* root = nullptr;
  std::string relPrefix;      ///< directory of the cards below `root`
  std::string displayPrefix;  ///< what rows show before the file name
  std::string staticRelDir;   ///< project-relative directory for README images
  bool external = false;
  /// An outside directory's own handle, owned by the target.
  std::shared_ptr<platform::RootFS> own;

  std::string rootRelPath(std::string_view name) const;
  std::string displayPath(std::string_view name) const;
};

/// The target and, for an outside directory, the operation that closes its
/// handle (empty otherwise).
struct openedTarget {
  outputTarget target;
  std::function<Error()> close;
};
Result<openedTarget> openOutputTarget(const platform::RootFS& project, std::string_view pagesDir,
                                      std::string_view outputDir, bool dryRun);

/// Writes (or plans) `<name>-dark.svg` then `<name>-light.svg` and appends
/// their rows.
Error writeSVGPair(const outputTarget& target, std::string_view name, std::string_view dark, std::string_view light,
                   bool dryRun, GenerateResult& result);
/// Appends two "skipped" rows for the pair.
void recordSkippedPair(const outputTarget& target, std::string_view name, std::string_view reason,
                       GenerateResult& result);
/// Writes one file of the target unless its bytes are already there.
Result<AssetStatus> writeTargetFile(const outputTarget& target, std::string_view name, std::string_view bytes,
                                    bool dryRun);

/// Creates the missing directories above `path` (0755).
Error ensureRootParents(const platform::RootFS& root, std::string_view path);
/// Replaces the file at `path` through the one publication path
/// (files/atomic_write.hpp), keeping the permission bits of the file it
/// replaces; a link or non-regular file at `path` is refused.
Error writeRootFileAtomic(const platform::RootFS& root, std::string_view path, std::string_view bytes);

}  // namespace vestak::social
