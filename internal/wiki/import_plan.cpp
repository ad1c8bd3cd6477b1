// The import plan against the working tree: the stable read of one
// destination, the plan from a snapshot, the checks of the local wiki/ and
// the re-checks of every destination before and after each write.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <openssl/sha.h>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/files/safe_read.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/wiki/git_metadata.hpp"
#include "internal/wiki/import_internal.hpp"

namespace vestak::wiki {

using platform::Quote;

// Each byte becomes two lowercase digits, high half first, so 0x0f gives "0f" and a digest is 64
// characters. Hashes are compared as strings, so this format must stay the same wherever a state
// is built.
std::string hexSHA256(std::string_view content) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), d);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : d) {
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
  }
  return out;
}

// Describes a file that exists. An absent file is the default wikiFileState, which is what
// readWikiImportFile returns for a missing path.
wikiFileState wikiState(std::string_view content, uint32_t mode) { return {true, mode, hexSHA256(content)}; }

uint32_t effectiveWikiMode(uint32_t mode) { return mode; }

// The mode counts only when the file exists, so two absent states match whatever their Mode fields
// hold.
bool sameWikiFileState(const wikiFileState& a, const wikiFileState& b) {
  if (a.Exists != b.Exists || a.Hash != b.Hash) return false;
  return !a.Exists || effectiveWikiMode(a.Mode) == effectiveWikiMode(b.Mode);
}

// Packs the file type and the permission bits into one mode word, as st_mode does. A directory
// replaced by a file, or a changed permission, therefore shows up as a different identity even if
// the inode number is reused. Types other than directory, regular file and symlink get type 0.
std::optional<wikiIdentity> identityOf(const platform::FileInfo& info) {
  uint32_t type = info.IsDir() ? S_IFDIR : info.IsRegular() ? S_IFREG : info.IsSymlink() ? S_IFLNK : 0;
  return wikiIdentity{info.dev, info.ino, type | static_cast<uint32_t>(info.mode)};
}

// Absent matches absent, and absent against present is a difference. Size and times are not part
// of an identity, so an edit in place passes here and has to be caught by the content hash.
bool sameIdentity(const std::optional<wikiIdentity>& a, const std::optional<wikiIdentity>& b) {
  if (!a || !b) return !a && !b;
  return a->dev == b->dev && a->ino == b->ino && effectiveWikiMode(a->mode) == effectiveWikiMode(b->mode);
}

// Separates three outcomes: an entry, an empty optional when nothing is there, and an error for
// any other failure. Callers must test ok() first and the optional second.
Result<std::optional<platform::FileInfo>> lstatMaybe(const platform::RootFS& root, std::string_view path) {
  auto info = path == "." ? root.LstatRoot() : root.Lstat(path);
  if (info.ok()) return std::optional<platform::FileInfo>(*info);
  if (platform::IsNotExist(info.error())) return std::optional<platform::FileInfo>();
  return info.error();
}

// Nearest parent first, ending with the root: "wiki/d/x.md" gives "wiki/d", "wiki", ".". The loop
// ends only because parentDir finally yields ".".
std::vector<std::string> ancestorsOf(std::string_view path) {
  std::vector<std::string> out;
  std::string dir = files::parentDir(path);
  while (true) {
    out.push_back(dir);
    if (dir == ".") break;
    dir = files::parentDir(dir);
  }
  return out;
}

// Reads one destination so that state, content and identity belong to the same unchanged file. The
// entry is inspected by path, opened, matched against that inspection, and its metadata is
// compared again after the last byte. A missing file is no error: it gives an empty wikiRead with
// no identity.
Result<wikiRead> readWikiImportFile(const platform::RootFS& root, std::string_view path) {
  if (Error err = files::checkParents(root, path, "wiki import parent")) return err;
  auto info = lstatMaybe(root, path);
  if (!info.ok()) return info.error();
  if (!*info) return wikiRead{};
  const platform::FileInfo& st = **info;
  std::string p(path);
  // Setuid, setgid and sticky bits are refused along with non-regular files. A file of exactly
  // kImportFileLimit bytes still passes.
  if (!st.IsRegular() || (st.mode & ~0777u) != 0 || st.size > kImportFileLimit) {
    return Error::New("unsafe wiki import file " + Quote(p));
  }
  auto f = files::openInspectedFile(root, path);
  if (!f.ok()) return f.error();
  struct stat s1, s2;
  auto opened = f->Stat();
  // The path could have been swapped between the inspection and the open, so the descriptor must
  // refer to the same file. s1 is taken before the first read to give the later time comparison
  // its starting point.
  if (!opened.ok() || !platform::SameFile(*opened, st) || ::fstat(f->Fd(), &s1) != 0) {
    return Error::New("wiki import file " + Quote(p) + " changed while opening");
  }
  std::string content;
  char buf[65536];
  // The size seen earlier does not bound the read, since the file may grow meanwhile. The loop
  // stops at most one buffer past the limit, and the check below then refuses the content.
  while (content.size() <= kImportFileLimit) {
    ssize_t n = ::read(f->Fd(), buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return Error::Make<platform::PathError>("read", p, errno);
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  // Mode and size are compared with the first inspection, the modification time with s1, and the
  // byte count with the inspected size. The time catches a rewrite that keeps the length.
  if (::fstat(f->Fd(), &s2) != 0 || content.size() > kImportFileLimit || (s2.st_mode & 07777) != st.mode ||
      static_cast<uint64_t>(s2.st_size) != st.size || s2.st_mtim.tv_sec != s1.st_mtim.tv_sec ||
      s2.st_mtim.tv_nsec != s1.st_mtim.tv_nsec || content.size() != st.size) {
    return Error::New("wiki import file " + Quote(p) + " changed while reading");
  }
  wikiRead out;
  // The hash must be taken before content is moved away on the next line.
  out.state = wikiState(content, static_cast<uint32_t>(st.mode));
  out.content = std::move(content);
  out.identity = identityOf(st);
  return out;
}

// ---- the tree walk ----

Error walkWiki(const platform::RootFS& root, const std::string& dir,
               const std::function<Error(const std::string& path, const platform::FileInfo& info)>& visit) {
  // Visits an entry before descending into it, so a visitor can stop the walk at a directory it
  // refuses. The first error ends the whole walk.
  auto entries = root.ReadDir(dir);
  if (!entries.ok()) return entries.error();
  std::vector<std::string> names;
  for (const auto& e : entries.value()) names.push_back(e.name);
  // Directory order is unspecified; sorting makes the same entry be reported first on each run.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::string path = dir + "/" + name;
    // Lstat does not follow links, so a symlink to a directory is passed to the visitor but not
    // entered.
    auto info = root.Lstat(path);
    if (!info.ok()) return info.error();
    if (Error err = visit(path, *info)) return err;
    if (info->IsDir()) {
      if (Error err = walkWiki(root, path, visit)) return err;
    }
  }
  return Error();
}

// A missing wiki directory is acceptable, because the import may be the first to create it.
// Otherwise the whole tree is checked by name and type, without reading contents.
Error checkWikiSource(const platform::RootFS& root) {
  auto top = lstatMaybe(root, "wiki");
  if (!top.ok()) return Error::Wrap("checking wiki source: ", top.error());
  if (!*top) return Error();
  if (!(*top)->IsDir()) return Error::New("wiki source must be a directory, not a file or symlink");
  Error err = walkWiki(root, "wiki", [](const std::string& path, const platform::FileInfo& info) -> Error {
    std::string name = platform::LowerASCII(platform::BaseName(path));
    // The prefix is tested on the lowercased name but the exception on the exact path.
    // ".Vestak-Wiki-Base", or a baseline name in a subdirectory, is therefore refused. This test
    // comes before the symlink test, so a link with a reserved name is reported as recovery data.
    if ((name.starts_with(".vestak-wiki-") && path != kBaselinePath) || files::isTemporaryName(platform::BaseName(path))) {
      return Error::New("wiki source " + Quote(path) + " is reserved recovery data; retain it for review before retrying");
    }
    // The lowercased name also catches ".GIT", whether it is a file or a directory.
    if (name == ".git" || info.IsSymlink()) {
      return Error::New("wiki source " + Quote(path) + " must not contain symlinks or git metadata");
    }
    if (!info.IsDir() && !info.IsRegular()) return Error::New("wiki source " + Quote(path) + " is not a regular file");
    if (info.IsDir() && (path == "wiki/Home.md" || path == "wiki/_Sidebar.md" || path == "wiki/_Footer.md")) {
      return Error::New("wiki starter destination " + Quote(path) + " is a directory");
    }
    return Error();
  });
  if (err) return Error::Wrap("checking wiki source: ", err);
  return Error();
}

// Merges the remote paths with the local-only ones into one content-free snapshot, so
// ValidateWikiSnapshot judges the tree as it would look after the import. That is how a local
// "home.MD" is found to collide with a remote "Home.md".
Error validateWikiImportLocal(const platform::RootFS& root, const WikiSnapshot& snapshot) {
  WikiSnapshot copy;
  copy.Head = snapshot.Head;
  std::set<std::string> remote;
  for (const auto& f : snapshot.Files) {
    copy.Files.push_back({f.Path, f.Mode, {}});
    remote.insert(f.Path);
  }
  auto top = lstatMaybe(root, "wiki");
  if (!top.ok()) return top.error();
  if (!*top) return Error();
  uint64_t total = 0;
  Error err = walkWiki(root, "wiki", [&](const std::string& path, const platform::FileInfo& info) -> Error {
    if (path == kBaselinePath || info.IsDir()) return Error();
    // Drops the five characters of "wiki/", so "wiki/d/x.md" becomes "d/x.md", the form snapshot
    // paths use.
    std::string rel = path.substr(5);
    // A path the snapshot also holds is already in the copy, and planWikiImport reads the local
    // file as a destination. Adding it here would list it twice.
    if (remote.count(rel)) return Error();
    auto read = readWikiImportFile(root, path);
    if (!read.ok()) return read.error();
    total += read->content.size();
    if (total > kImportTotalLimit) return Error::New("local wiki files exceed the size limit");
    if (unresolvedWikiConflict(read->content)) {
      return Error::New("local wiki file " + Quote(path) + " contains unresolved conflict markers");
    }
    // Any execute bit folds the mode to 0755, otherwise 0644: 0700 becomes 0755 and 0600 becomes
    // 0644.
    copy.Files.push_back({rel, static_cast<mode_t>((read->state.Mode & 0111) ? 0755 : 0644), {}});
    if (copy.Files.size() > kWikiFileCountLimit) return Error::New("local wiki exceeds the file limit");
    return Error();
  });
  if (err) return err;
  return ValidateWikiSnapshot(&copy);
}

// ---- conflict markers ----

wikiFence wikiMarkdownFence(std::string_view line) {
  // Up to three blanks may precede a fence; with four the result is empty and ch is 0. "``` go"
  // gives a run of 3 and the rest " go".
  size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') blanks++;
  std::string_view rest = line.substr(blanks);
  if (blanks > 3 || rest.empty() || (rest[0] != '`' && rest[0] != '~')) return {};
  size_t run = 0;
  while (run < rest.size() && rest[run] == rest[0]) run++;
  return {rest[0], run, rest.substr(run)};
}

// State 0 is outside a conflict, 1 follows the opening marker, 2 follows the separator, and 3
// means a complete conflict and is final.
int wikiConflictState(std::string_view line, int state) {
  if (state == 3) return 3;
  auto marker = [&](std::string_view m) {
    // The marker must fill the line or be followed by a space, so eight signs do not match.
    return line == m || (line.size() > m.size() && line.starts_with(m) && line[m.size()] == ' ');
  };
  if (marker("<<<<<<<")) return 1;
  // The separator counts only after an opening marker, since the same line can underline a
  // Markdown heading.
  if (line == "=======") return state == 1 ? 2 : state;
  if (marker(">>>>>>>")) return state == 2 ? 3 : 0;
  return state;
}

bool unresolvedWikiConflict(std::string_view content) {
  // Content with a NUL byte is taken as binary and not searched.
  if (content.find('\0') != std::string_view::npos) return false;
  int s = 0, q = 0;
  char f = 0;
  size_t n = 0;
  size_t start = 0;
  while (true) {
    size_t nl = content.find('\n', start);
    std::string_view line = content.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    wikiFence fence = wikiMarkdownFence(line);
    if (f) {
      std::string_view rest = fence.rest;
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
      // A fence closes on the same character, at least the opening length, and nothing but blanks
      // after it. What q found inside is then dropped, while s keeps its value from before the
      // fence, so a conflict that spans a closed fence is still found.
      if (fence.ch == f && fence.run >= n && rest.empty()) {
        f = 0;
        q = 0;
      } else {
        q = wikiConflictState(line, q);
      }
    } else if (fence.ch && fence.run >= 3 && (fence.ch == '~' || fence.rest.find('`') == std::string_view::npos)) {
      // The condition above keeps a line such as "```a```" from opening a fence, because its rest
      // contains a backtick.
      f = fence.ch;
      n = fence.run;
      // Inside the fence q continues from s, so a conflict begun before a fence that never closes
      // is still followed.
      q = s;
    } else {
      s = wikiConflictState(line, s);
      if (s == 3) return true;
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // Reached with q at 3 only if the last fence stayed open; its lines then count as ordinary text.
  return q == 3;
}

// ---- planning ----

Result<wikiImportPlan> planWikiImport(const std::string& projectDir, const std::string& remote,
                                      const WikiSnapshot& snapshot) {
  // The snapshot is validated before its paths are joined to "wiki/", and the local tree is
  // checked before any destination is read.
  if (Error err = ValidateWikiSnapshot(&snapshot)) return err;
  if (Error err = checkWikiUnmergedIndex(projectDir)) return err;
  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return root.error();
  if (Error err = checkWikiSource(*root)) return err;
  if (Error err = validateWikiImportLocal(*root, snapshot)) return err;
  wikiImportPlan plan;
  plan.Remote = remote;
  plan.Head = snapshot.Head;
  std::vector<WikiFile> files = snapshot.Files;
  std::sort(files.begin(), files.end(), [](const WikiFile& a, const WikiFile& b) { return a.Path < b.Path; });
  // Appended after the sort so that the baseline is the last entry; recheckWikiImport relies on
  // that position.
  files.push_back({std::string(kWikiBaseName), 0644, snapshot.Head + "\n"});
  uint64_t total = 0;
  for (const auto& f : files) {
    std::string dest = "wiki/" + f.Path;
    if (unresolvedWikiConflict(f.Content)) return Error::New("wiki file " + Quote(dest) + " contains unresolved conflict markers");
    auto read = readWikiImportFile(*root, dest);
    if (!read.ok()) return read.error();
    total += read->content.size();
    if (total > kImportTotalLimit) return Error::New("wiki backups exceed the size limit");
    // Files, source and backup share one index, so the three pushes must stay together.
    plan.Files.push_back({dest, read->state, wikiState(f.Content, static_cast<uint32_t>(f.Mode)), false});
    plan.source.push_back(f.Content);
    plan.backup.push_back(std::move(read->content));
    plan.identities[dest] = read->identity;
    for (const auto& a : ancestorsOf(dest)) {
      auto info = lstatMaybe(*root, a);
      if (!info.ok()) return info.error();
      // Missing parents are recorded as absent, so one that appears later is noticed as a change.
      plan.identities[a] = *info ? identityOf(**info) : std::nullopt;
    }
  }
  return plan;
}

// ---- re-checks ----

Error recheckWikiImportDestination(const platform::RootFS& root, const wikiImportPlan& plan, const std::string& path,
                                   const wikiFileState& before, const wikiFileState& after, bool installed) {
  // The destination and each parent up to the root must still have the recorded identity. A path
  // without a record counts as absent, so a write that creates or replaces an entry passes here
  // only once plan.identities holds the new one.
  std::vector<std::string> chain = {path};
  for (const auto& a : ancestorsOf(path)) chain.push_back(a);
  for (const auto& p : chain) {
    auto info = lstatMaybe(root, p);
    if (!info.ok()) return info.error();
    std::optional<wikiIdentity> now = *info ? identityOf(**info) : std::nullopt;
    auto it = plan.identities.find(p);
    std::optional<wikiIdentity> recorded = it == plan.identities.end() ? std::nullopt : it->second;
    if (!sameIdentity(now, recorded)) return Error::New("wiki destination or parent " + Quote(p) + " changed after planning");
  }
  auto read = readWikiImportFile(root, path);
  if (!read.ok()) return read.error();
  // In a prepared plan a file may already hold the new content without being marked installed, and
  // that is accepted. An installed file must match after; anything else must still match before.
  if (installed || (plan.Prepared && sameWikiFileState(read->state, after))) {
    if (!sameWikiFileState(read->state, after)) return Error::New("wiki destination " + Quote(path) + " changed after import");
    return Error();
  }
  if (!sameWikiFileState(read->state, before)) return Error::New("wiki destination " + Quote(path) + " changed after planning");
  return Error();
}

Error recheckWikiImport(const platform::RootFS& root, const wikiImportPlan& plan, bool verify) {
  for (size_t i = 0; i < plan.Files.size(); i++) {
    const auto& f = plan.Files[i];
    // The last entry is the baseline. Skipping it while it is not installed lets the pages be
    // verified before it is written.
    if (verify && i + 1 == plan.Files.size() && !f.Installed) continue;
    if (Error err = recheckWikiImportDestination(root, plan, f.Path, f.Before, f.After, f.Installed)) return err;
    if (verify) {
      // The re-check above accepts an uninstalled file in its old state; verification requires the
      // new one.
      auto read = readWikiImportFile(root, f.Path);
      if (!read.ok()) return read.error();
      if (!sameWikiFileState(read->state, f.After)) return Error::New("wiki import verification failed for " + Quote(f.Path));
    }
  }
  return Error();
}

}  // namespace vestak::wiki
