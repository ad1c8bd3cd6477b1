#pragma once
// Read-only views of a project's GitHub wiki through the confined git:
// whether it may be adopted as it stands (InspectWiki), every file of it at
// one head (ReadWikiSnapshot), the portable-path rules every imported file
// list is held to (ValidateWikiSnapshot), and a last look at the remote head
// before an import writes (RecheckWikiHead).

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/wiki/readiness.hpp"
#include "internal/wiki/remote_git.hpp"

namespace vestak::wiki {

/// The project file that names the last imported wiki commit, and its name
/// inside the wiki.
inline constexpr std::string_view kWikiBaseFile = "wiki/.vestak-wiki-base";
inline constexpr std::string_view kWikiBaseName = ".vestak-wiki-base";

// ---- inspection ----

/// None when the wiki may be adopted without a new import; else a
/// WikiAccessError or a WikiReadinessError. `base` is the trimmed marker
/// (empty when the file is missing).
Error InspectWiki(const std::string& projectDir, const std::string& remote, const std::string& base, bool isPublic,
                  bool wikiOn);

/// The replaceable inspector behind InspectWiki (default inspectWikiGit).
using WikiInspector =
    std::function<Error(const std::string& projectDir, const std::string& remote, const std::string& base)>;
extern WikiInspector wikiInspector;
Error inspectWikiGit(const std::string& projectDir, const std::string& remote, const std::string& base);

/// The verdict on a clone at `head` for the project's marker `base`.
Error inspectWikiClone(const WikiDeadline& ctx, const std::string& projectDir, const std::string& cloneDir,
                       const std::string& head, const std::string& base);

/// True when every record of a `git ls-tree -r -z` listing is a regular or
/// executable file below no ".git" element in any letter case.
bool safeWikiTree(std::string_view listing);

/// An "access-unknown" wiki of a public repository whose wiki is on has
/// never had a page: it becomes "empty". Anything else passes unchanged.
Error confirmEmptyWiki(Error err, bool isPublic, bool wikiOn);

// ---- snapshot ----

/// One file of a wiki: wiki-relative path, mode 0644 or 0755, bytes.
struct WikiFile {
  std::string Path;
  mode_t Mode = 0644;
  std::string Content;
};

/// Every file of a wiki at `Head`, in Git's path order, with the inspection
/// verdict for that head (none, or a readiness error; never
/// "inspection-failed").
struct WikiSnapshot {
  std::string Head;
  std::vector<WikiFile> Files;
  Error Readiness;
};

/// Limits of a snapshot.
inline constexpr size_t kWikiTreeLimit = 8388608;
inline constexpr size_t kWikiFileCountLimit = 10000;
inline constexpr size_t kWikiFileSizeLimit = 16777216;
inline constexpr size_t kWikiTotalSizeLimit = 67108864;
inline constexpr size_t kWikiPathLimit = 4096;
inline constexpr size_t kWikiPathElementsLimit = 64;
inline constexpr size_t kWikiElementLimit = 255;
inline constexpr size_t kWikiRefStdoutLimit = 8388608;
inline constexpr size_t kWikiRefStderrLimit = 65536;

/// The whole wiki, validated; an empty-wiki access error is confirmed as
/// InspectWiki does.
Result<WikiSnapshot> ReadWikiSnapshot(const std::string& projectDir, const std::string& remote,
                                      const std::string& base, bool isPublic, bool wikiOn);

/// None when the snapshot holds a valid head, 1 to 10000 files with safe,
/// portable, non-colliding paths, modes 0644 or 0755 and contents within
/// the size limits. Also used on file lists without contents.
Error ValidateWikiSnapshot(const WikiSnapshot* snapshot);

/// None when the remote head still equals `expected`.
Error RecheckWikiHead(const std::string& remote, const std::string& expected);

/// The replaceable snapshot reader and head re-check.
using WikiSnapshotReader = std::function<Result<WikiSnapshot>(const std::string& projectDir,
                                                              const std::string& remote, const std::string& base)>;
extern WikiSnapshotReader wikiSnapshotReader;
using WikiHeadRechecker = std::function<Error(const std::string& remote, const std::string& expected)>;
extern WikiHeadRechecker wikiHeadRechecker;
Result<WikiSnapshot> readWikiSnapshotGit(const std::string& projectDir, const std::string& remote,
                                         const std::string& base);
Error recheckWikiHeadGit(const std::string& remote, const std::string& expected);

/// True for 40 lower-case hexadecimal characters.
bool IsWikiCommit(std::string_view s);

// ---- the parts of a snapshot read ----

/// One entry of a parsed tree listing: the file without content, and its
/// object name.
struct WikiTreeEntry {
  WikiFile file;
  std::string object;
};

/// The keys taken so far of one listing: folded prefix -> its form.
using WikiPathSet = std::map<std::string, std::string>;

Result<std::vector<WikiTreeEntry>> parseWikiSnapshotTree(std::string_view listing);
/// Fills the contents of `entries` from `git cat-file --batch` output.
Error decodeWikiBlobs(std::string_view batch, std::vector<WikiTreeEntry>& entries);
Error validateWikiSnapshotPath(const std::string& path, WikiPathSet& seen);
/// The head named by `git ls-remote` output.
Result<std::string> parseWikiRemoteHead(std::string_view output);
bool validWikiRemoteRef(std::string_view ref);

/// The collision key of a path prefix: NFC, each character replaced by the
/// smallest character of its simple case-folding orbit.
std::string wikiFoldKey(std::string_view prefix);

}  // namespace vestak::wiki
