/*
 * Decides whether a remote wiki can be adopted into a project; an Error that holds nothing means
 * it can. InspectWiki goes through a replaceable function, by default one that has withWikiRemote
 * supply a clone and judges it in inspectWikiClone, and then adjusts the result for a wiki that
 * may just be empty. The verdict turns on the marked base commit. If the remote head is still the
 * base, each remote file must exist under wiki/; if it has moved, the head must equal the wiki
 * tree of the local commit named in its message.
 */
#include <re2/re2.h>

#include "internal/platform/local_path.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"
#include "internal/wiki/remote.hpp"

namespace vestak::wiki {

WikiInspector wikiInspector = inspectWikiGit;

namespace {

bool AcceptedEntry(std::string_view entry) { return entry.starts_with("100644 blob ") || entry.starts_with("100755 blob "); }

// Calls `f` with every non-empty NUL-separated record.
template <class F>
void EachRecord(std::string_view listing, F&& f) {
  size_t start = 0;
  // The bound is inclusive because a listing that ends in NUL leaves start at its size: for "a"
  // and a NUL, the second round finds an empty record, drops it and ends the loop. A last record
  // without a NUL is still passed on.
  while (start <= listing.size()) {
    size_t end = listing.find('\0', start);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view rec = listing.substr(start, end - start);
    if (!rec.empty()) f(rec);
    start = end + 1;
  }
}

const RE2& SourceTrailer() {
  static const RE2 re("(?m)^Vestak-Wiki-Source: ([0-9a-f]{40})$");
  return re;
}

Error Readiness(const WikiReadinessReason& reason, std::string message, std::string path = {}) {
  return NewWikiReadinessError(reason, std::move(path), std::move(message));
}

}  // namespace

bool safeWikiTree(std::string_view listing) {
  bool safe = true;
  EachRecord(listing, [&](std::string_view rec) {
    // With -z a path is not quoted and may hold tabs itself, so the first tab is the separator.
    size_t tab = rec.find('\t');
    if (tab == std::string_view::npos || !AcceptedEntry(rec.substr(0, tab))) {
      safe = false;
      return;
    }
    if (platform::NamesGitDirectory(rec.substr(tab + 1))) safe = false;
  });
  return safe;
}

Error confirmEmptyWiki(Error err, bool isPublic, bool wikiOn) {
  auto* access = err.As<WikiAccessError>();
  // An unknown failure becomes "empty" only when both facts hold; any other error passes through
  // unchanged.
  if (access && access->Reason == wikiReason::kAccessUnknown && isPublic && wikiOn) {
    return NewWikiAccessError(wikiReason::kEmpty);
  }
  return err;
}

Error InspectWiki(const std::string& projectDir, const std::string& remote, const std::string& base, bool isPublic,
                  bool wikiOn) {
  return confirmEmptyWiki(wikiInspector(projectDir, remote, base), isPublic, wikiOn);
}

Error inspectWikiGit(const std::string& projectDir, const std::string& remote, const std::string& base) {
  return withWikiRemote(remote, [&](const WikiDeadline& ctx, const std::string& clone, const std::string& head) {
    return inspectWikiClone(ctx, projectDir, clone, head, base);
  });
}

Error inspectWikiClone(const WikiDeadline& ctx, const std::string& projectDir, const std::string& cloneDir,
                       const std::string& head, const std::string& base) {
  using namespace wikiReason;
  if (base.empty()) {
    return Readiness(kBaselineMissing, "wiki exists but wiki/.vestak-wiki-base is missing; import the wiki before adoption");
  }
  auto remote = wikiGit(ctx, cloneDir, {"ls-tree", "-r", "-z", head});
  if (!remote.ok()) return Readiness(kInspectionFailed, "wiki tree cannot be inspected");
  if (!safeWikiTree(*remote)) return Readiness(kUnsafeFile, "wiki contains an unsafe file; review remote files before adoption");

  if (head == base) {
    auto root = platform::RootFS::Open(projectDir);
    if (!root.ok()) return root.error();
    Error verdict;
    EachRecord(*remote, [&](std::string_view rec) {
      // EachRecord cannot be stopped early, so later records are skipped here and the first
      // verdict stands.
      if (verdict) return;
      size_t tab = rec.find('\t');
      std::string_view path = tab == std::string_view::npos ? std::string_view() : rec.substr(tab + 1);
      if (tab == std::string_view::npos || !AcceptedEntry(rec.substr(0, tab)) || platform::EqualFoldASCII(path, kWikiBaseName)) {
        verdict = Readiness(kUnsafeFile, "wiki contains an unsupported file; review the remote files before adoption");
        return;
      }
      // Lstat does not follow a link at the end of the path, so a link in place of a page is
      // refused. Content is not compared, so local edits pass.
      auto info = root->Lstat("wiki/" + std::string(path));
      if (!info.ok() || !info->IsRegular()) {
        verdict = Readiness(kImportIncomplete,
                            "wiki import is incomplete: " + platform::Quote(std::string(path)) +
                                " is missing from wiki/; import every remote file before adoption",
                            std::string(path));
      }
    });
    return verdict;
  }

  auto message = wikiGit(ctx, cloneDir, {"log", "-1", "--format=%B", head});
  if (!message.ok()) return Readiness(kInspectionFailed, "wiki history cannot be inspected");
  std::string source;
  int matches = 0;
  {
    re2::StringPiece input(*message);
    std::string captured;
    // Each match is consumed from the input, so a repeated trailer is counted and not found again
    // at the same place.
    while (RE2::FindAndConsume(&input, SourceTrailer(), &captured)) {
      matches++;
      source = captured;
    }
  }
  if (matches != 1) {
    return Readiness(kChangedOutside,
                     "wiki baseline differs from the remote HEAD and the remote changed outside the publisher; import it again");
  }
  // Git also fails here when the commit is unknown locally, so that case gets the same reason as a
  // commit on another branch.
  if (!wikiGit(ctx, projectDir, {"merge-base", "--is-ancestor", source, "HEAD"}).ok()) {
    return Readiness(kHistoryMissing,
                     "wiki published source is not in local HEAD history; fetch the source history and use the current "
                     "project branch, or review and reimport the wiki");
  }
  // Naming the subtree makes the listed paths relative to wiki/, as they are in the remote:
  // "Home.md", not "wiki/Home.md".
  auto sourceTree = wikiGit(ctx, projectDir, {"ls-tree", "-r", "-z", source + ":wiki"});
  if (!sourceTree.ok()) {
    return Readiness(kHistoryMissing, "wiki published source tree is unavailable; fetch the source history or review and reimport the wiki");
  }
  if (!safeWikiTree(*sourceTree)) {
    return Readiness(kUnsafeFile, "wiki published source contains an unsafe file; review and reimport the wiki");
  }
  std::string rebuilt;
  EachRecord(*sourceTree, [&](std::string_view rec) {
    size_t tab = rec.find('\t');
    if (tab != std::string_view::npos && rec.substr(tab + 1) == kWikiBaseName) return;
    rebuilt.append(rec);
    rebuilt.push_back('\0');
  });
  // Records hold mode, object id and path, so equal bytes mean equal files without reading a blob.
  // This relies on both listings coming from the same ls-tree options and keeping Git's order.
  if (rebuilt == *remote) return Error();
  return Readiness(kChangedOutside, "wiki remote differs from its published source; import it again");
}

}  // namespace vestak::wiki
