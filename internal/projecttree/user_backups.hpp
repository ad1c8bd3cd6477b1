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
#include "internal/platform/temp_cleanup.hpp"

namespace vestak::projecttree {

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
  /// Without room for a copy, the backup is a second name of the original
  /// file: it holds the old bytes once the replace has moved a new file
  /// into place (or removed the original), and is dropped when it fails
  /// or a fatal signal comes first.
  bool linked = false;
  /// The backup's path below the Git directory or the project.
  std::string stored;
  bool inGitDir = false;
  /// Why bytes that Git holds are kept all the same; empty when Git does
  /// not hold them.
  std::string reason;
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
  /// holds; `write` as above. When the last commit holds those very bytes,
  /// `reason` says why they are kept all the same.
  Error keepBytes(const platform::RootFS& root, std::string_view path, std::string_view content, bool write,
                  std::string_view reason);

 private:
  Error keep(const platform::RootFS& root, std::string_view path, std::string_view content, bool write, bool linkable,
             std::string reason = {});
  /// Whether the last commit holds exactly `content` at `path`.
  Result<bool> heldByGit(std::string_view path, std::string_view content);

 public:
  /// After a failed replace of `path`: drops a backup that is only a second
  /// name of the original, which keeps its bytes itself.
  void dropLinked(const platform::RootFS& root, std::string_view path);

  /// After a replace or removal of `path` that succeeded: a backup that is
  /// a second name of the original is now its only name, and private
  /// (0600) like every other backup.
  void settle(std::string_view path);

  /// For the regular file at `path` (`info`) with more than one name: the
  /// name of it that a run killed before its replace left in the backup
  /// storage, as shown to the user; "" when there is none. With `remove`
  /// that name is removed (the file keeps its bytes under `path`).
  Result<std::string> leftoverLink(const platform::RootFS& root, std::string_view path,
                                   const platform::FileInfo& info, bool remove);

  /// Removes what a killed run left in the recovery storage: temporary
  /// files of backups it was writing and directories left empty.
  Error removeLeftovers();

  const std::vector<userBackup>& kept() const { return kept_; }

  /// The report's words for the backups: a preview says which files will
  /// be copied and where; a run names every copy. Empty without backups.
  std::string guidance(bool apply) const;

 private:
  void locate();
  std::string shown(const std::string& absolute) const;
  Error learnCommitted(const std::vector<std::string>& paths);
  Error storeCopy(const platform::RootFS& root, std::string_view path, std::string_view content, bool linkable,
                  userBackup& backup);
  Error storeInGitDir(const platform::RootFS& root, std::string_view path, std::string_view content, bool linkable,
                      userBackup& backup);
  Error storeAt(const platform::RootFS& from, std::string_view path, const platform::RootFS& to,
                const std::string& target, std::string_view content, bool linkable, bool& linked);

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
  /// The last backup while it is a second name of its original.
  platform::CleanupRegistration link_;
};

/// The Git blob id (SHA-1, hexadecimal) of `content`.
std::string gitBlobID(std::string_view content);

}  // namespace vestak::projecttree
