#pragma once
// The crash-safe import of a remote wiki into the project's `wiki/`: the
// plan against the working tree, file publication, the recovery storage
// and journal in the Git directory, staging and restore, and the locked
// transaction. A destination always holds its old bytes or the new ones;
// an interrupted import is resumed from its journal by the next run, and
// the backups of replaced pages stay in the storage.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/files/atomic_write.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/wiki/git_metadata.hpp"
#include "internal/wiki/remote.hpp"

namespace vestak::wiki {

inline constexpr std::string_view kBaselinePath = "wiki/.vestak-wiki-base";
inline constexpr uint64_t kImportFileLimit = 16777216;
inline constexpr uint64_t kImportTotalLimit = 67108864;
inline constexpr uint64_t kJournalLimit = 8388608;

/// What one destination holds, or must hold. Absent: all zero.
struct wikiFileState {
  bool Exists = false;
  uint32_t Mode = 0;
  std::string Hash;
  bool operator==(const wikiFileState&) const = default;
};

/// The platform's same-file identity with the mode.
struct wikiIdentity {
  uint64_t dev = 0, ino = 0;
  uint32_t mode = 0;
};

struct wikiImportFile {
  std::string Path;  ///< "wiki/..."
  wikiFileState Before;
  wikiFileState After;
  bool Installed = false;
};

struct wikiImportPlan {
  int Version = 1;
  std::string Project;
  std::string Remote;
  std::string Head;
  std::vector<wikiImportFile> Files;
  bool Prepared = false;
  bool Complete = false;
  // In memory only.
  std::string location;
  std::vector<std::string> source;
  std::vector<std::string> backup;
  std::map<std::string, std::optional<wikiIdentity>> identities;
  files::publishHooks hooks;
};

// ---- states and reads ----

wikiFileState wikiState(std::string_view content, uint32_t mode);
uint32_t effectiveWikiMode(uint32_t mode);
bool sameWikiFileState(const wikiFileState& a, const wikiFileState& b);

struct wikiRead {
  wikiFileState state;
  std::string content;
  std::optional<wikiIdentity> identity;
};
/// The bounded, stable read of one file (16 MiB at most).
Result<wikiRead> readWikiImportFile(const platform::RootFS& root, std::string_view path);

// ---- planning and checks ----

Result<wikiImportPlan> planWikiImport(const std::string& projectDir, const std::string& remote,
                                      const WikiSnapshot& snapshot);
Error validateWikiImportLocal(const platform::RootFS& root, const WikiSnapshot& snapshot);
bool unresolvedWikiConflict(std::string_view content);
struct wikiFence {
  char ch = 0;  ///< 0: no fence
  size_t run = 0;
  std::string_view rest;
};
wikiFence wikiMarkdownFence(std::string_view line);
int wikiConflictState(std::string_view line, int state);
Error checkWikiSource(const platform::RootFS& root);
Error recheckWikiImport(const platform::RootFS& root, const wikiImportPlan& plan, bool verify);
Error recheckWikiImportDestination(const platform::RootFS& root, const wikiImportPlan& plan, const std::string& path,
                                   const wikiFileState& before, const wikiFileState& after, bool installed);

// ---- publication ----

/// Writes `content` beside `path` and moves it into place in one step.
/// `changed` is true once the destination holds the new file, also when
/// an error is returned beside it; an entry that appeared at a create-only
/// destination is an error.
files::publication publishWikiFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                                   mode_t mode, bool createOnly, const std::function<Error()>& recheck,
                                   const files::publishHooks& hooks);

// ---- storage and journal ----

Result<platform::RootFS> wikiStateRoot(const std::string& gitDir, bool create);
bool isPrivateWikiDir(const platform::FileInfo& info, bool transaction);
bool isPrivateWikiFile(const platform::FileInfo& info);
/// The interrupted import of this project and remote, or none.
/// With `where`, the project's Git directory comes from there, as it does
/// for the other functions here that take one.
Result<std::optional<wikiImportPlan>> findWikiImport(const std::string& projectDir, const std::string& remote,
                                                     WikiGitLocation* where = nullptr);
Result<wikiImportPlan> loadWikiJournal(const platform::RootFS& tx);
Error saveWikiJournal(const platform::RootFS& tx, const wikiImportPlan& plan);
/// The persisted fields as journal JSON.
std::string encodeWikiJournal(const wikiImportPlan& plan);
/// A journal parsed and validated.
Result<wikiImportPlan> decodeWikiJournal(std::string_view text);

/// Removes what a killed import leaves behind: temporary files below
/// `wiki/` and in the transaction directories, and transaction directories
/// that never got a journal. Runs under the import lock; a lock held by
/// another run is "another wiki import is active: wiki import lock is held".
Error cleanStaleWikiImportState(const std::string& projectDir, WikiGitLocation* where = nullptr);
/// "another wiki import is active: wiki import lock is held" while another
/// run holds the import lock; no error otherwise (the lock is let go again).
Error checkNoActiveWikiImport(const std::string& projectDir, WikiGitLocation* where = nullptr);

// ---- staging and restore ----

Error stageWikiImport(const std::string& projectDir, wikiImportPlan& plan, WikiGitLocation* where = nullptr);
Error checkWikiStoredEntries(const platform::RootFS& tx, const wikiImportPlan& plan);
Error restoreWikiImport(const std::string& projectDir, wikiImportPlan& plan, const WikiSnapshot* snapshot);

// ---- the transaction ----

Error applyWikiImport(const std::string& projectDir, wikiImportPlan& plan, WikiGitLocation* where = nullptr);
bool sameWikiJournal(const wikiImportPlan& a, const wikiImportPlan& b);

}  // namespace vestak::wiki
