/*
 * Reads a whole remote wiki into memory at one commit, and later checks that the remote head is
 * still that commit. The read lists the tree, checks modes, paths and counts, fetches the blobs in
 * one batch, and only then asks inspectWikiClone for the readiness verdict, which travels inside
 * the snapshot. Size limits apply both while git output is captured and again while it is parsed.
 * The entry functions call through replaceable variables, and a snapshot is validated once more
 * after its reader returns, whichever reader that was. The recheck needs no clone: it parses
 * ls-remote output.
 */
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <set>

#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/wiki/remote.hpp"

namespace vestak::wiki {

WikiSnapshotReader wikiSnapshotReader = readWikiSnapshotGit;
WikiHeadRechecker wikiHeadRechecker = recheckWikiHeadGit;

namespace {

Error Snap(const WikiReadinessReason& reason, const std::string& path, std::string message) {
  return NewWikiReadinessError(reason, path, std::move(message));
}

const std::string kDefaultBranchMessage = "wiki default branch cannot be inspected; check the wiki repository HEAD";

// The blobs of `entries` through one `git cat-file --batch`.
Error ReadWikiBlobs(const WikiDeadline& ctx, const std::string& clone, std::vector<WikiTreeEntry>& entries) {
  if (entries.empty()) return Error();
  platform::GitInvocation cmd = wikiGitCommand(ctx, clone, {"cat-file", "--batch"});
  std::string input;
  for (const auto& e : entries) input += e.object + "\n";
  cmd.SetStdin(std::move(input));
  // Room for every header and the one blob whose header already breaks a
  // limit; anything past it is never looked at.
  cmd.CapStdout(kWikiTotalSizeLimit + kWikiFileSizeLimit + entries.size() * 128);
  auto r = runWikiGitCommand(cmd);
  if (!r.ok()) return classifyWikiAccess(ctx, r.error());
  // Checked before decoding, because output cut short by the deadline would otherwise be reported
  // as a broken blob.
  if (ctx.Done() || r->timedOut) return NewWikiAccessError(wikiReason::kTimedOut);
  std::string out = std::move(r->out);
  // Decoding comes before the exit status, so that a blob over its limit is named as such even if
  // git itself ended with a failure.
  if (Error err = decodeWikiBlobs(out, entries)) return err;
  if (!r->Success()) return classifyWikiAccess(ctx, Error::Make<WikiGitExit>(platform::CheckExit(*r), std::move(r->err)));
  return Error();
}

}  // namespace

// Exactly 40 lowercase hex digits; uppercase, shortened and 64-digit ids are refused.
bool IsWikiCommit(std::string_view s) {
  if (s.size() != 40) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Result<std::vector<WikiTreeEntry>> parseWikiSnapshotTree(std::string_view listing) {
  using namespace wikiReason;
  if (listing.size() > kWikiTreeLimit) {
    return Snap(kReadFailed, "", "wiki tree exceeds the " + std::to_string(kWikiTreeLimit) + "-byte limit");
  }
  // A listing without its final NUL was cut short. The check also means that the search in the
  // loop always finds an end.
  if (!listing.empty() && listing.back() != '\0') return Snap(kReadFailed, "", "wiki tree is incomplete");
  std::vector<WikiTreeEntry> out;
  WikiPathSet seen;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\0', start);
    std::string_view rec = listing.substr(start, end - start);
    start = end + 1;
    if (rec.empty()) continue;
    // Tested before an entry is added, so a wiki with exactly the limit is still accepted.
    if (out.size() >= kWikiFileCountLimit) {
      return Snap(kReadFailed, "", "wiki exceeds the " + std::to_string(kWikiFileCountLimit) + "-file limit");
    }
    size_t tab = rec.find('\t');
    // Taken before the record is judged, so that the error can name the path; a record without a
    // tab gives an empty one.
    std::string path = tab == std::string_view::npos ? std::string() : std::string(rec.substr(tab + 1));
    std::vector<std::string_view> fields = platform::Split(rec.substr(0, tab), ' ', platform::Empties::kDrop);
    // A symbolic link is a blob with mode 120000 and a submodule has type "commit", so both are
    // refused here.
    if (tab == std::string_view::npos || fields.size() != 3 || fields[1] != "blob" ||
        (fields[0] != "100644" && fields[0] != "100755")) {
      return Snap(kUnsafeFile, path, "wiki file " + platform::Quote(path) + " has an unsupported Git mode or type");
    }
    // The set is shared by all records, so a path can be checked against those before it.
    if (Error err = validateWikiSnapshotPath(path, seen)) return err;
    WikiTreeEntry entry;
    entry.file.Path = std::move(path);
    entry.file.Mode = fields[0] == "100755" ? 0755 : 0644;
    entry.object = std::string(fields[2]);
    out.push_back(std::move(entry));
  }
  return out;
}

// Each answer is a header "id blob size", a newline, the content and one more newline. For a
// 5-byte blob the content is the 5 bytes after the header's newline, and the next header starts 6
// bytes after that newline. On an error, entries before the failing one keep their content.
Error decodeWikiBlobs(std::string_view batch, std::vector<WikiTreeEntry>& entries) {
  using namespace wikiReason;
  size_t pos = 0;
  uint64_t total = 0;
  for (auto& e : entries) {
    const std::string& p = e.file.Path;
    auto fail = [&](const std::string& format) { return Snap(kReadFailed, p, format); };
    size_t nl = batch.find('\n', pos);
    if (nl == std::string_view::npos) return fail("cannot read wiki blob " + platform::Quote(p));
    std::vector<std::string_view> fields = platform::Split(batch.substr(pos, nl - pos), ' ', platform::Empties::kDrop);
    // For an object it does not have, git answers with the id and "missing", which is two fields
    // and fails here. Comparing the id also catches answers that are out of step with the entries.
    if (fields.size() != 3 || fields[0] != e.object || fields[1] != "blob") {
      return fail("cannot read wiki blob " + platform::Quote(p));
    }
    uint64_t size = 0;
    // Nineteen digits are at most 9999999999999999999, which is below 2^64, so the conversion
    // cannot overflow or throw.
    bool valid = !fields[2].empty() && fields[2].size() <= 19;
    for (char c : fields[2]) {
      if (c < '0' || c > '9') valid = false;
    }
    if (valid) size = std::stoull(std::string(fields[2]));
    if (!valid) return fail("wiki blob " + platform::Quote(p) + " has an invalid size");
    if (size > kWikiFileSizeLimit) {
      return fail("wiki blob " + platform::Quote(p) + " exceeds the " + std::to_string(kWikiFileSizeLimit) + "-byte limit");
    }
    if (total + size > kWikiTotalSizeLimit) {
      return fail("wiki exceeds the " + std::to_string(kWikiTotalSizeLimit) + "-byte total limit");
    }
    pos = nl + 1;
    // pos is at most the batch size here, since it is one past a newline that was found, so the
    // subtraction cannot wrap.
    if (batch.size() - pos < size) return fail("cannot read wiki blob " + platform::Quote(p));
    e.file.Content.assign(batch.substr(pos, size));
    pos += size;
    // The end is found from the size and not by search, so content may hold newlines and NULs. The
    // closing newline confirms that size and content agree.
    if (pos >= batch.size() || batch[pos] != '\n') return fail("wiki blob " + platform::Quote(p) + " is incomplete");
    pos++;
    total += size;
  }
  return Error();
}

Result<WikiSnapshot> readWikiSnapshotGit(const std::string& projectDir, const std::string& remote,
                                         const std::string& base) {
  WikiSnapshot snap;
  Error err = withWikiRemote(remote, [&](const WikiDeadline& ctx, const std::string& clone, const std::string& head) {
    platform::GitInvocation cmd = wikiGitCommand(ctx, clone, {"ls-tree", "-r", "-z", head});
    cmd.CapStdout(kWikiTreeLimit);
    auto r = runWikiGitCommand(cmd);
    if (!r.ok()) return classifyWikiAccess(ctx, r.error());
    if (!r->Success()) {
      // A failed git whose output hit the cap is reported as a tree that is too large, unless the
      // deadline has passed; then the failure is classified as an access error.
      if (r->outTruncated && !ctx.Done()) {
        return Snap(wikiReason::kReadFailed, "", "wiki tree exceeds the " + std::to_string(kWikiTreeLimit) + "-byte limit");
      }
      return classifyWikiAccess(ctx, Error::Make<WikiGitExit>(platform::CheckExit(*r), std::move(r->err)));
    }
    if (r->outTruncated) {
      return Snap(wikiReason::kReadFailed, "", "wiki tree exceeds the " + std::to_string(kWikiTreeLimit) + "-byte limit");
    }
    auto entries = parseWikiSnapshotTree(r->out);
    // The whole listing must be acceptable before any blob is asked for.
    if (!entries.ok()) return entries.error();
    if (Error e = ReadWikiBlobs(ctx, clone, *entries)) return e;
    Error verdict = inspectWikiClone(ctx, projectDir, clone, head, base);
    // The deadline outranks the verdict: a git command that it stopped could otherwise look like a
    // missing history.
    if (ctx.Done()) return NewWikiAccessError(wikiReason::kTimedOut);
    auto* readiness = verdict.As<WikiReadinessError>();
    // A wiki that was read but is not ready still gives a snapshot, with the reason stored beside
    // its files. An access error or a failed inspection says nothing reliable about readiness, so
    // it fails the read.
    if (verdict && (!readiness || readiness->Reason == wikiReason::kInspectionFailed)) return verdict;
    snap.Head = head;
    for (auto& e : *entries) snap.Files.push_back(std::move(e.file));
    snap.Readiness = verdict;
    return Error();
  });
  if (err) return err;
  return snap;
}

Result<WikiSnapshot> ReadWikiSnapshot(const std::string& projectDir, const std::string& remote,
                                      const std::string& base, bool isPublic, bool wikiOn) {
  auto snap = wikiSnapshotReader(projectDir, remote, base);
  if (!snap.ok()) return confirmEmptyWiki(snap.error(), isPublic, wikiOn);
  if (Error err = ValidateWikiSnapshot(&*snap)) return err;
  return snap;
}

// Applies the limits to the finished snapshot without relying on how it was made. A null pointer,
// a malformed head or a snapshot without files is refused, so a commit with an empty tree cannot
// be adopted.
Error ValidateWikiSnapshot(const WikiSnapshot* snapshot) {
  using namespace wikiReason;
  if (!snapshot || !IsWikiCommit(snapshot->Head) || snapshot->Files.empty() ||
      snapshot->Files.size() > kWikiFileCountLimit) {
    return Snap(kUnsafeFile, "", "invalid or empty wiki snapshot");
  }
  WikiPathSet seen;
  uint64_t total = 0;
  for (const auto& f : snapshot->Files) {
    if (Error err = validateWikiSnapshotPath(f.Path, seen)) return err;
    if (f.Mode != 0644 && f.Mode != 0755) {
      return Snap(kUnsafeFile, f.Path, "unsupported wiki file mode for " + platform::Quote(f.Path));
    }
    if (f.Content.size() > kWikiFileSizeLimit || total + f.Content.size() > kWikiTotalSizeLimit) {
      return Snap(kUnsafeFile, f.Path, "wiki snapshot exceeds size limits");
    }
    total += f.Content.size();
  }
  return Error();
}

bool validWikiRemoteRef(std::string_view ref) {
  if (ref == "HEAD") return true;
  // ls-remote adds this suffix to the line for the object behind an annotated tag, as in
  // refs/tags/v1^{}. It has to go first, because "^" is refused below.
  if (ref.ends_with("^{}")) ref.remove_suffix(3);
  if (!ref.starts_with("refs/") || ref.back() == '.') return false;
  if (ref.find("..") != std::string_view::npos || ref.find("@{") != std::string_view::npos) return false;
  for (char c : ref) {
    unsigned char u = static_cast<unsigned char>(c);
    // Refuses control characters, space and DEL. The unsigned value lets UTF-8 bytes from 0x80 up
    // pass where a signed char would be negative.
    if (u < 0x21 || u == 0x7f) return false;
    if (std::string_view("~^:?*[\\").find(c) != std::string_view::npos) return false;
  }
  for (std::string_view e : platform::Split(ref, '/')) {
    if (e.empty() || e.front() == '.' || e.ends_with(".lock")) return false;
  }
  return true;
}

Result<std::string> parseWikiRemoteHead(std::string_view output) {
  using namespace wikiReason;
  if (output.size() > kWikiRefStdoutLimit) return Snap(kReadFailed, "", "wiki reference output exceeds its byte limit");
  // No output at all means a repository without references, hence an empty wiki. References
  // without a HEAD line are an inspection failure instead.
  if (output.empty()) return NewWikiAccessError(kEmpty);
  auto refuse = [] { return Snap(kInspectionFailed, "", kDefaultBranchMessage); };
  if (output.back() != '\n') return refuse();
  output.remove_suffix(1);
  // The views point into the caller's output, which must outlive this set.
  std::set<std::string_view> names;
  std::string head;
  for (std::string_view line : platform::Split(output, '\n')) {
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return refuse();
    std::string_view object = line.substr(0, tab), ref = line.substr(tab + 1);
    // A repeated name is refused, so HEAD cannot be given twice with different commits. A tag and
    // its "^{}" line count as two names, since the suffix is removed only in the validator's own
    // copy.
    if (!IsWikiCommit(object) || !validWikiRemoteRef(ref) || !names.insert(ref).second) return refuse();
    if (ref == "HEAD") head = std::string(object);
  }
  if (head.empty()) return refuse();
  return head;
}

Error recheckWikiHeadGit(const std::string& remote, const std::string& expected) {
  using namespace wikiReason;
  if (!IsWikiCommit(expected)) return Snap(kInspectionFailed, "", "wiki expected HEAD is invalid");
  WikiDeadline ctx(wikiRemoteLimit);
  auto tmp = makeWikiScratchDirectory();
  if (!tmp.ok()) return tmp.error();
  char resolved[PATH_MAX];
  // Links are resolved so that the ceiling below is the real parent of the directory git runs in.
  if (!::realpath((*tmp)->path().c_str(), resolved)) {
    return Snap(kInspectionFailed, "", "cannot isolate wiki reference inspection");
  }
  std::string dir = resolved;
  std::string parent = std::filesystem::path(dir).parent_path().string();
  // The ceiling variable is a list separated by colons, so a parent such as /tmp/a:b would be read
  // as two entries.
  if (parent.find(':') != std::string::npos) {
    return Snap(kInspectionFailed, "", "wiki temporary path cannot form a Git discovery ceiling");
  }
  // The "--" keeps a remote that begins with a dash from being read as an option.
  platform::GitInvocation cmd = wikiGitCommand(ctx, dir, {"ls-remote", "--", remote});
  // Keeps git from climbing out of the scratch directory and picking up the configuration of a
  // repository around it.
  cmd.AddEnvironment("GIT_CEILING_DIRECTORIES=" + parent);
  cmd.CapStdout(kWikiRefStdoutLimit);
  cmd.CapStderr(kWikiRefStderrLimit);
  auto r = runWikiGitCommand(cmd);
  if (!r.ok()) return classifyWikiAccess(ctx, r.error());
  if (ctx.Done() || r->timedOut) return NewWikiAccessError(kTimedOut);
  // Cut output is refused even if git succeeded, as the missing part could hold a repeated or
  // malformed line.
  if (r->outTruncated || r->errTruncated) return Snap(kReadFailed, "", "wiki reference output exceeds its byte limit");
  if (!r->Success()) return classifyWikiAccess(ctx, Error::Make<WikiGitExit>(platform::CheckExit(*r), std::move(r->err)));
  auto head = parseWikiRemoteHead(r->out);
  if (!head.ok()) return head.error();
  if (*head == expected) return Error();
  return Snap(kChangedOutside, "", "wiki HEAD changed during adoption; review the current wiki and retry");
}

Error RecheckWikiHead(const std::string& remote, const std::string& expected) {
  return wikiHeadRechecker(remote, expected);
}

}  // namespace vestak::wiki
