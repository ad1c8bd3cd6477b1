#pragma once
// Backups of the user's own bytes before a run replaces or removes a file
// that vestak does not own. Bytes that Git holds in the last commit need no
// copy; any other bytes are copied first into the private recovery storage
// of the Git directory (`.git/vestak/backups/<run>/<path>`) or, in a
// project without a Git directory, to a hidden file beside the original.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::alter {

/// The most a file may hold for a backup to be made of it.
inline constexpr uint64_t kUserBackupLimit = 64ull << 20;

/// One backup kept (or, in a preview, to be kept).
struct userBackup {
  /// The project-relative path of the original.
  std::string path;
  /// Where the copy is, as shown to the user: relative to the project
  /// when it is inside it, absolute otherwise; in a preview the quoted
  /// storage directory or the words "a hidden file beside it".
  std::string location;
};

/// The backups of one run.
class userBackups {
 public:
  explicit userBackups(std::string projectDir) : projectDir_(std::move(projectDir)) {}

  /// Paths that the run may replace or remove; the first question asks
  /// Git about all of them at once.
  void consider(const std::vector<std::string>& paths);

  /// Keeps a copy of the regular file at `path` when Git does not hold its
  /// bytes in the last commit, before the caller replaces or removes it.
  /// With `write` unset it only records that a copy would be kept. A link
  /// or a missing file needs no copy.
  Error keepBeforeReplace(const platform::RootFS& root, std::string_view path, bool write);

  /// Keeps a copy of `content`, the current bytes at `path`, whatever Git
  /// holds; `write` as above.
  Error keepBytes(const platform::RootFS& root, std::string_view path, std::string_view content, bool write);

  const std::vector<userBackup>& kept() const { return kept_; }

  /// The report's words for the backups: a preview says which files will
  /// be copied and where; a run names every copy. Empty without backups.
  std::string guidance(bool apply) const;

 private:
  void locate();
  std::string shown(const std::string& absolute) const;
  Error learnCommitted(const std::vector<std::string>& paths);
  Result<std::string> storeCopy(const platform::RootFS& root, std::string_view path, std::string_view content);
  Result<std::string> storeInGitDir(std::string_view path, std::string_view content);

  std::string projectDir_;
  std::vector<std::string> candidates_;
  /// Asked of Git: the committed blob id by path ("" when the path is not
  /// in the last commit).
  std::map<std::string, std::string> committed_;
  bool located_ = false;
  /// The Git directory; none in a project without one.
  std::optional<std::string> gitDir_;
  /// The run's directory below the recovery storage, once created.
  std::string runDir_;
  std::vector<userBackup> kept_;
};

/// The Git blob id (SHA-1, hexadecimal) of `content`.
std::string gitBlobID(std::string_view content);

}  // namespace vestak::alter
