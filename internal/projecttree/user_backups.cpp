/*
 * Decides whether bytes about to be replaced or removed need a copy, and stores that copy where a
 * later run cannot write over it. A check goes from keepBeforeReplace or keepBytes through
 * heldByGit, which compares the file's blob id with the one in HEAD, to keep, which either records
 * a preview or writes through storeCopy and storeAt. The Git directory is preferred as storage,
 * with hidden files beside the original as the alternative. When the disk is full the backup may
 * be a hard link instead of a copy; the caller then has to report the outcome with settle or
 * dropLinked before the next backup, since both look at the last entry of kept_. The remaining
 * methods find or clear what an interrupted run left behind.
 */
#include "internal/projecttree/user_backups.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <openssl/evp.h>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/git_directory.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::projecttree {

using platform::Quote;

namespace {

constexpr size_t kTreeListingLimit = 1 << 20;
// Relative to the Git directory. storeInGitDir spells out the same two levels when it creates
// them, so a change here has to be made there too.
constexpr std::string_view kStorage = "vestak/backups";

std::string hex(const unsigned char* bytes, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // High four bits first, so the byte 0xe6 becomes "e6", the digit order Git prints and heldByGit
  // compares with.
  for (size_t i = 0; i < n; i++) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xf];
  }
  return out;
}

// `git ls-tree -z HEAD -- PATHS` in the project, under the metadata
// policy of the other reads of the project's git. Paths are relative to
// the project directory, and literal.
Result<std::string> listCommitted(const std::string& projectDir, const std::vector<std::string>& paths) {
  // With -z the paths come unquoted and end in NUL, so they match the keys of committed_ byte for
  // byte even with spaces or newlines in them.
  std::vector<std::string> args = {"--literal-pathspecs", "ls-tree", "-z", "HEAD", "--"};
  args.insert(args.end(), paths.begin(), paths.end());
  return platform::ReadGitMetadata(
      projectDir, args,
      {.timeout = std::chrono::seconds(10), .stdoutLimit = kTreeListingLimit,
       .overflowMessage = "git tree listing exceeds limit"});
}

// Sixteen characters in UTC, which fit the buffer. The resolution is one second, so two runs can
// get the same stamp; storeInGitDir tells them apart with a number.
std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
  return buf;
}

constexpr files::publishWords kBackupWords{"temporary backup", "backup", "backup parent", /*namesPath=*/false};
constexpr mode_t kBackupMode = 0600;

// Publishes `content` as a new file `path` (0600) below `root`, made
// durable so that the copy survives a crash of the replace that follows.
// An entry already at `path` stays and is an error (EEXIST).
Error publishCopy(const platform::RootFS& root, const std::string& path, std::string_view content) {
  files::publishOptions options;
  // Existing entries must survive, and the callers depend on the resulting EEXIST to try another
  // name. Parents are not created here because storeInGitDir makes them first with mode 0700.
  options.createOnly = true;
  options.mode = kBackupMode;
  options.createParents = false;
  files::publication p = files::publish(root, path, content, options, kBackupWords);
  if (p.err) return p.err;
  if (p.appeared) return p.conflict;
  return Error();
}

// Removes `dir` below `root` and its parents up to and including `last`
// while they are empty.
void removeEmptyDirs(const platform::RootFS& root, std::string dir, const std::string& last) {
  // The added slash keeps a sibling such as "R-2" from counting as inside "R". With `last` =
  // "vestak/backups/R" and `dir` = "vestak/backups/R/docs/a", the loop removes "a", "docs" and "R"
  // in that order and stops at the first one that cannot be removed, normally because it still
  // holds something.
  while (dir == last || dir.starts_with(last + "/")) {
    if (files::removeDirectory(root, dir)) return;
    if (dir == last) return;
    dir = files::parentDir(dir);
  }
}

// Below `dir` of `root`: removes the regular files named as temporaries
// and then every directory left empty; true when `dir` holds nothing.
Result<bool> sweep(const platform::RootFS& root, const std::string& dir) {
  Result<std::vector<platform::DirEntry>> entries = root.ReadDir(dir);
  if (!entries.ok()) return entries.error();
  // Stays true only while each entry is removed or found to be gone already; those cases
  // `continue` past the assignment at the end of the loop. `dir` itself is left in place, and
  // removing it is up to the calling level.
  bool empty = true;
  for (const platform::DirEntry& e : *entries) {
    const std::string path = dir + "/" + e.name;
    Result<platform::FileInfo> info = root.Lstat(path);
    if (!info.ok()) {
      if (platform::IsNotExist(info.error())) continue;
      return info.error();
    }
    if (info->IsDir()) {
      Result<bool> inner = sweep(root, path);
      if (!inner.ok()) return inner.error();
      if (*inner) {
        Error err = files::removeDirectory(root, path);
        if (!err || platform::IsNotExist(err)) continue;
        // An error of the IsExist kind, as for a directory that filled up again after the inner
        // sweep, only makes this level count as occupied. Other errors end the whole sweep.
        if (!platform::IsExist(err)) return err;
      }
    } else if (info->IsRegular() && files::isTemporaryName(e.name)) {
      Error err = files::deleteFile(root, path);
      if (!err || platform::IsNotExist(err)) continue;
      return err;
    }
    empty = false;
  }
  return empty;
}

}  // namespace

// Hashes "blob <size>", a NUL and then the content: for "hello\n" that is "blob 6", NUL and the
// six bytes. The raw bytes are hashed, so a file whose line endings Git converts on commit gets a
// different id and is copied. In a repository with SHA-256 ids nothing matches, and each file is
// copied as well.
std::string gitBlobID(std::string_view content) {
  std::string header = "blob " + std::to_string(content.size());
  header.push_back('\0');
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
            EVP_DigestUpdate(ctx, header.data(), header.size()) == 1 &&
            EVP_DigestUpdate(ctx, content.data(), content.size()) == 1 && EVP_DigestFinal_ex(ctx, digest, &size) == 1;
  EVP_MD_CTX_free(ctx);
  // Without a digest no bytes count as committed: a copy is kept.
  return ok ? hex(digest, size) : std::string();
}

// Only queues paths; Git is not started here. Paths already answered or already queued are
// skipped, so repeated calls cost no second question.
void userBackups::consider(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    if (!committed_.count(p) && std::find(candidates_.begin(), candidates_.end(), p) == candidates_.end()) {
      candidates_.push_back(p);
    }
  }
}

Error userBackups::learnCommitted(const std::vector<std::string>& paths) {
  // Every path is marked as asked and not committed before Git runs. Each early return below
  // therefore leaves "" behind, which leads to a copy, and the same path is not asked again.
  for (const std::string& p : paths) committed_[p] = "";
  char real[PATH_MAX];
  if (!::realpath(projectDir_.c_str(), real)) return Error();
  // Outside a repository, or before its first commit, nothing is committed.
  Result<std::string> listing = listCommitted(real, paths);
  if (!listing.ok()) return Error();
  std::string_view rest = *listing;
  while (!rest.empty()) {
    size_t end = rest.find('\0');
    std::string_view entry = rest.substr(0, end);
    // A last entry without its NUL is still parsed, and the empty view then ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // "<mode> SP <type> SP <object> TAB <path>"
    size_t tab = entry.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view head = entry.substr(0, tab);
    std::string path(entry.substr(tab + 1));
    size_t s1 = head.find(' ');
    // In "100644 blob ce01...", s1 is 6 and s2 is 11, so the type is the four characters from 7
    // and the id starts at 12. The test for npos matters: npos + 1 wraps to 0 and would search
    // from the start again.
    size_t s2 = s1 == std::string_view::npos ? s1 : head.find(' ', s1 + 1);
    // A directory is listed as "tree" and a submodule as "commit"; neither has file bytes to
    // compare, so such a path keeps its "".
    if (s2 == std::string_view::npos || head.substr(s1 + 1, s2 - s1 - 1) != "blob") continue;
    if (committed_.count(path)) committed_[path] = std::string(head.substr(s2 + 1));
  }
  return Error();
}

Error userBackups::keepBeforeReplace(const platform::RootFS& root, std::string_view path, bool write) {
  // Lstat looks at the entry itself, so a symbolic link is seen as a link and not as the file it
  // points to.
  Result<platform::FileInfo> info = root.Lstat(path);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return Error();
    return Error::Wrap("checking " + Quote(path) + " before replacing it: ", info.error());
  }
  if (!info->IsRegular()) return Error();
  // Checked before the file is read and before Git is asked, so the limit applies to committed
  // files and previews too. Exactly 64 MiB is still accepted.
  if (info->size > kUserBackupLimit) {
    return Error::New("keeping a backup of " + Quote(path) + ": the file is larger than 64 MiB; move it aside first");
  }
  // The limit is passed again because the file can grow between the Lstat and this read.
  Result<std::string> content = root.ReadFileLimited(path, kUserBackupLimit);
  if (!content.ok()) return Error::Wrap("keeping a backup of " + Quote(path) + ": ", content.error());

  Result<bool> held = heldByGit(path, *content);
  if (!held.ok()) return held.error();
  if (*held) return Error();
  return keep(root, path, *content, write, /*linkable=*/true);
}

// The first path without an answer triggers one git call for all queued candidates, with this path
// added if nobody announced it. Later questions about those paths are answered from committed_
// without starting Git.
Result<bool> userBackups::heldByGit(std::string_view path, std::string_view content) {
  const std::string p(path);
  if (!committed_.count(p)) {
    consider({p});
    std::vector<std::string> ask;
    for (const std::string& c : candidates_) {
      if (!committed_.count(c)) ask.push_back(c);
    }
    candidates_.clear();
    if (Error err = learnCommitted(ask)) return err;
  }
  const std::string& blob = committed_[p];
  // gitBlobID returns "" when hashing fails and committed_ holds "" for an uncommitted path.
  // Without the test for empty, those two would compare equal and the bytes would be taken as
  // held.
  return !blob.empty() && blob == gitBlobID(content);
}

// Git's answer does not decide whether to keep the bytes, only whether `reason` is recorded for
// guidance. Since `linkable` is false, a full disk is returned as an error instead of being met
// with a hard link.
Error userBackups::keepBytes(const platform::RootFS& root, std::string_view path, std::string_view content,
                             bool write, std::string_view reason) {
  Result<bool> held = heldByGit(path, content);
  if (!held.ok()) return held.error();
  return keep(root, path, content, write, /*linkable=*/false, *held ? std::string(reason) : std::string());
}

Error userBackups::keep(const platform::RootFS& root, std::string_view path, std::string_view content, bool write,
                        bool linkable, std::string reason) {
  // Filled by position, so the order of the fields in userBackup matters here.
  userBackup backup{std::string(path), "", false, "", false, std::move(reason)};
  if (!write) {
    locate();
    // The directory is quoted already at this point, which is why guidance prints a preview's
    // location as it stands but quotes the location of a real backup. `stored` stays empty, since
    // nothing is written.
    backup.location = gitDir_ ? Quote(shown(*gitDir_ + "/" + std::string(kStorage) + "/")) : "a hidden file beside it";
    kept_.push_back(std::move(backup));
    return Error();
  }
  if (Error err = storeCopy(root, path, content, linkable, backup)) {
    return Error::Wrap("keeping a backup of " + Quote(path) + ": ", err);
  }
  // Recorded only after the copy is stored, so a failed backup does not show up in the report.
  kept_.push_back(std::move(backup));
  return Error();
}

void userBackups::locate() {
  if (located_) return;
  // Set before the lookup, so a project without a Git directory is not looked up again for each
  // file.
  located_ = true;
  // The Git directory git names for the project, also from a subdirectory
  // of a working tree; one that is not absolute or passes through a link
  // is none.
  Result<std::string> git = platform::GitDirectoryOf(projectDir_);
  if (git.ok()) gitDir_ = *git;
}

// The prefix is the resolved project path, so a project opened through a link still gets short
// names. Below "/work/app", "/work/app/.git/vestak/backups/" becomes ".git/vestak/backups/"; for a
// project in a subdirectory of its working tree, the Git directory lies outside the prefix and
// stays absolute.
std::string userBackups::shown(const std::string& absolute) const {
  char real[PATH_MAX];
  if (::realpath(projectDir_.c_str(), real)) {
    std::string prefix = std::string(real) + "/";
    if (absolute.starts_with(prefix)) return absolute.substr(prefix.size());
  }
  return absolute;
}

// The copy at `target` below `to`; without room for one, a second name of
// the original at `path` below `from` (when `linkable`), removed again on a
// fatal signal until the replace has been made.
Error userBackups::storeAt(const platform::RootFS& from, std::string_view path, const platform::RootFS& to,
                           const std::string& target, std::string_view content, bool linkable, bool& linked) {
  Error copied = publishCopy(to, target, content);
  int cause = platform::ErrnoOf(copied);
  // Only a full disk or an exhausted quota leads to the second name. Other errors go back
  // unchanged, among them the EEXIST on which storeCopy moves to its next name.
  if (!copied || !linkable || (cause != ENOSPC && cause != EDQUOT)) return copied;
  platform::CleanupRegistration registration;
  // If linking fails too, as it does across file systems, the caller gets the error of the copy,
  // which names the real cause.
  if (files::linkRegisteredSecondName(from, path, to, target, registration)) return copied;
  // The new name has to be on disk before the original is replaced, or a crash could lose the old
  // bytes. If the sync fails, the name is taken back and the error stops the replace.
  if (Error err = files::syncDirectory(to, files::parentDir(target))) {
    (void)files::deleteFile(to, target);
    return err;
  }
  // There is one slot for a registration, so a linked backup must be settled or dropped before
  // another one is made.
  link_ = std::move(registration);
  linked = true;
  return Error();
}

Error userBackups::storeCopy(const platform::RootFS& root, std::string_view path, std::string_view content,
                             bool linkable, userBackup& backup) {
  locate();
  if (gitDir_) return storeInGitDir(root, path, content, linkable, backup);

  // No Git directory: a hidden file beside the original, never over an
  // earlier backup.
  std::string dir = files::parentDir(path);
  std::string hidden = "." + platform::BaseName(path) + ".vestak-backup";
  // For "docs/guide.md" the names tried are "docs/.guide.md.vestak-backup", then the same with
  // "-2", up to "-999". Only an existing entry moves on to the next name; other errors would recur
  // and end the search.
  for (int n = 1; n < 1000; n++) {
    std::string name = n == 1 ? hidden : hidden + "-" + std::to_string(n);
    std::string target = dir == "." ? name : dir + "/" + name;
    Error err = storeAt(root, path, root, target, content, linkable, backup.linked);
    if (!err) {
      backup.stored = backup.location = target;
      return Error();
    }
    if (!platform::IsExist(err)) return err;
  }
  return Error::New("too many backups beside " + Quote(path));
}

Error userBackups::storeInGitDir(const platform::RootFS& root, std::string_view path, std::string_view content,
                                 bool linkable, userBackup& backup) {
  Result<platform::RootFS> git = platform::RootFS::Open(*gitDir_);
  if (!git.ok()) return git.error();
  std::string target;
  // Gathered in one lambda so that each failure inside it passes through the same removal of empty
  // directories and the same Close below.
  auto body = [&]() -> Error {
    // "run" is just a placeholder for a last component, so that the check of the parents covers
    // "vestak/backups" itself.
    if (Error err = files::checkParents(*git, std::string(kStorage) + "/run", "recovery storage")) return err;
    for (const char* d : {"vestak", "vestak/backups"}) {
      Error err = files::makeDirectory(*git, d, 0700);
      if (err && !platform::IsExist(err)) return err;
      // An existing entry was accepted above, so it still has to prove to be a directory. Lstat
      // does not follow a link, and a link is therefore refused.
      Result<platform::FileInfo> info = git->Lstat(d);
      if (!info.ok()) return info.error();
      if (!info->IsDir()) return Error::New("recovery storage " + Quote(d) + " is not a directory");
    }
    // The first backup of a run creates its directory and later ones reuse it. Creation fails on
    // an existing name, so a second run with the same stamp moves on to the stamp with "-2" and
    // gets a directory of its own.
    if (runDir_.empty()) {
      std::string stamp = utcStamp();
      for (int n = 1; n < 1000 && runDir_.empty(); n++) {
        std::string name = std::string(kStorage) + "/" + stamp + (n == 1 ? "" : "-" + std::to_string(n));
        Error err = files::makeDirectory(*git, name, 0700);
        if (!err)
          runDir_ = name;
        else if (!platform::IsExist(err))
          return err;
      }
      if (runDir_.empty()) return Error::New("too many backup directories for " + stamp);
    }
    target = runDir_ + "/" + std::string(path);
    if (Error err = files::rootedMkdirAll(*git, files::parentDir(target), 0700)) return err;
    if (Error err = storeAt(root, path, *git, target, content, linkable, backup.linked)) return err;
    backup.stored = target;
    backup.inGitDir = true;
    return Error();
  };
  Error stored = body();
  if (stored && !runDir_.empty()) {
    // No directory of a failed backup stays empty, the run's own included.
    removeEmptyDirs(*git, target.empty() ? runDir_ : files::parentDir(target), runDir_);
    // Forgetting a directory that is gone makes the next backup create a new one.
    if (!git->Lstat(runDir_).ok()) runDir_.clear();
  }
  Error closed = git->Close();
  if (stored) return stored;
  if (closed) return closed;
  backup.location = shown(*gitDir_ + "/" + backup.stored);
  return Error();
}

void userBackups::dropLinked(const platform::RootFS& root, std::string_view path) {
  // Plain copies end here and stay in the report, even after a failed replace.
  if (kept_.empty() || kept_.back().path != path || !kept_.back().linked) return;
  const userBackup& b = kept_.back();
  // Only while the original still has its own name: a replace can fail
  // after the new file is in place, and the backup then holds the bytes.
  auto drop = [&](const platform::RootFS& at) {
    Result<platform::FileInfo> info = at.Lstat(b.stored);
    if (info.ok() && info->IsRegular() && info->nlink > 1) (void)files::deleteFile(at, b.stored);
  };
  if (b.inGitDir) {
    if (Result<platform::RootFS> git = platform::RootFS::Open(*gitDir_); git.ok()) {
      drop(*git);
      removeEmptyDirs(*git, files::parentDir(b.stored), runDir_);
      if (!git->Lstat(runDir_).ok()) runDir_.clear();
      (void)git->Close();
    }
  } else {
    drop(root);
  }
  link_.Release();
  kept_.pop_back();
}

void userBackups::settle(std::string_view path) {
  if (!link_.Active() || kept_.empty() || kept_.back().path != path || !kept_.back().linked) return;
  const userBackup& b = kept_.back();
  // `stored` is relative to whichever directory holds the backup, so the same choice is made here
  // as when it was written.
  Result<platform::RootFS> at = platform::RootFS::Open(b.inGitDir ? *gitDir_ : projectDir_);
  if (at.ok()) {
    // The only name now: private from here on. With another name left
    // (a link of the user's own) the mode is that file's and stays.
    if (Result<platform::File> f = at->OpenRead(b.stored); f.ok()) {
      Result<platform::FileInfo> info = f->Stat();
      if (info.ok() && info->IsRegular() && info->nlink == 1) (void)files::setFileMode(*f, kBackupMode);
      (void)f->Close();
    }
    (void)at->Close();
  }
  link_.Release();
}

// A leftover is recognised by identity, not by content: it has to be the same file as `info`. The
// search goes where storeCopy would store, so hidden files beside the original are considered only
// without a Git directory.
Result<std::string> userBackups::leftoverLink(const platform::RootFS& root, std::string_view path,
                                              const platform::FileInfo& info, bool remove) {
  locate();
  std::string found;
  auto look = [&](const platform::RootFS& at, const std::string& candidate) -> Result<bool> {
    if (files::checkParents(at, candidate, "recovery storage")) return false;
    Result<platform::FileInfo> other = at.Lstat(candidate);
    if (!other.ok()) {
      if (platform::IsNotExist(other.error())) return false;
      return other.error();
    }
    if (!other->IsRegular() || !platform::SameFile(*other, info)) return false;
    found = candidate;
    if (!remove) return true;
    if (Error err = files::deleteFile(at, candidate)) return Error::Wrap("removing " + Quote(candidate) + ": ", err);
    return true;
  };
  if (gitDir_) {
    Result<platform::RootFS> git = platform::RootFS::Open(*gitDir_);
    if (!git.ok()) return git.error();
    auto body = [&]() -> Error {
      if (files::checkParents(*git, std::string(kStorage) + "/run", "recovery storage")) return Error();
      Result<platform::FileInfo> storage = git->Lstat(kStorage);
      if (!storage.ok() || !storage->IsDir()) return Error();
      Result<std::vector<platform::DirEntry>> runs = git->ReadDir(kStorage);
      if (!runs.ok()) return runs.error();
      for (const platform::DirEntry& run : *runs) {
        const std::string dir = std::string(kStorage) + "/" + run.name;
        Result<bool> hit = look(*git, dir + "/" + std::string(path));
        if (!hit.ok()) return hit.error();
        if (!*hit) continue;
        // Clears the directories emptied by the removal, up to and including that earlier run's
        // own.
        if (remove) removeEmptyDirs(*git, files::parentDir(found), dir);
        return Error();
      }
      return Error();
    };
    Error err = body();
    (void)git->Close();
    if (err) return Error::Wrap("looking for an earlier backup of " + Quote(path) + ": ", err);
    return found.empty() ? found : shown(*gitDir_ + "/" + found);
  }
  // Hidden files beside the original.
  std::string dir = files::parentDir(path);
  std::string hidden = "." + platform::BaseName(path) + ".vestak-backup";
  Result<std::vector<platform::DirEntry>> entries = root.ReadDir(dir);
  if (!entries.ok()) return Error::Wrap("looking for an earlier backup of " + Quote(path) + ": ", entries.error());
  for (const platform::DirEntry& e : *entries) {
    // The prefix also matches the numbered names and possibly unrelated files; `look` decides by
    // comparing the files themselves.
    if (!e.name.starts_with(hidden)) continue;
    Result<bool> hit = look(root, dir == "." ? e.name : dir + "/" + e.name);
    if (!hit.ok()) return Error::Wrap("looking for an earlier backup of " + Quote(path) + ": ", hit.error());
    if (*hit) return found;
  }
  return found;
}

Error userBackups::removeLeftovers() {
  // In a project at the top of its working tree, storage that is not
  // there holds nothing: no need to start git to learn where it would be.
  if (!located_) {
    struct stat st;
    const std::string dotGit = projectDir_ + "/.git";
    // The shortcut needs `.git` to be a real directory and the storage to be plainly absent
    // (ENOENT). A `.git` file, as in a linked working tree, or another error goes through locate.
    if (::lstat(dotGit.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        ::lstat((dotGit + "/" + std::string(kStorage)).c_str(), &st) != 0 && errno == ENOENT) {
      return Error();
    }
  }
  locate();
  if (!gitDir_) return Error();
  Result<platform::RootFS> git = platform::RootFS::Open(*gitDir_);
  // A Git directory that cannot be opened is treated like having none, so this cleanup does not
  // stop the run.
  if (!git.ok()) return Error();
  auto body = [&]() -> Error {
    // Storage that is missing or not a real directory holds nothing of ours.
    if (files::checkParents(*git, std::string(kStorage) + "/run", "recovery storage")) return Error();
    Result<platform::FileInfo> storage = git->Lstat(kStorage);
    if (!storage.ok() || !storage->IsDir()) return Error();
    Result<bool> swept = sweep(*git, std::string(kStorage));
    return swept.ok() ? Error() : swept.error();
  };
  Error err = body();
  (void)git->Close();
  if (err) {
    const std::string storage = shown(*gitDir_ + "/" + std::string(kStorage));
    return Error::Wrap("removing what an interrupted run left in " + Quote(storage) + ": ", err);
  }
  return Error();
}

std::string userBackups::guidance(bool apply) const {
  std::string out;
  for (const userBackup& b : kept_) {
    // A preview with a reason concerns bytes that Git holds, so the sentence about Git not holding
    // them would be untrue. After a real run the reason is left out and only the place of the copy
    // counts.
    if (!apply && !b.reason.empty()) {
      out += "Backup: " + b.reason + "; a copy will be kept in " + b.location + " before it is replaced.\n";
    } else if (!apply) {
      out += "Backup: Git does not hold the current bytes of " + Quote(b.path) + "; a copy will be kept in " +
             b.location + " before it is replaced or removed.\n";
    } else {
      out += "Backup: the previous " + Quote(b.path) + " is kept at " + Quote(b.location) + ".\n";
    }
  }
  return out;
}

}  // namespace vestak::projecttree
