// Staging a transaction (the journal and a stored copy of every page to
// install and to replace, before any page is touched) and restoring an
// interrupted one from disk.
#include "internal/files/directory_publish.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/quote.hpp"
#include "internal/wiki/git_metadata.hpp"
#include "internal/wiki/import_internal.hpp"

namespace vestak::wiki {

using platform::Quote;

namespace {

std::string lastElement(const std::string& p) { return p.substr(p.rfind('/') + 1); }

// The stored copy of new content is kept at 0600 whatever mode the page will get: a page planned
// as 0755 is stored at 0600 with the same hash. Backups are checked against Before itself, mode
// included.
wikiFileState sourceState(const wikiImportFile& f) { return {true, 0600, f.After.Hash}; }

// Makes one stored copy present and correct, and may run again after an interruption. A matching
// copy is kept, a differing one is refused and not overwritten, and a missing one is written only
// while the plan is not Prepared and the bytes still match the wanted state.
Error prepareWikiStoredData(const platform::RootFS& tx, const std::string& entry, std::string_view bytes,
                            const wikiImportPlan& plan, const wikiFileState& wanted) {
  auto read = readWikiImportFile(tx, entry);
  if (!read.ok()) return read.error();
  if (read->state.Exists) {
    // The copy may come from an earlier run that stopped before its directory was synced, so the
    // sync is repeated even though nothing is written.
    if (sameWikiFileState(read->state, wanted)) return files::syncParentDirectory(tx, entry, plan.hooks);
    return Error::New("wiki recovery data " + Quote(entry) + " changed");
  }
  if (!plan.Prepared && wikiState(bytes, wanted.Mode) == wanted) {
    return publishWikiFile(tx, entry, bytes, wanted.Mode, true, nullptr, plan.hooks).err;
  }
  return Error::New("wiki recovery data " + Quote(entry) + " is missing or changed");
}

// Reads one stored copy back and returns its bytes only if they match the journal. With
// missingAllowed, an absent copy is replaced by expected, provided that hashes to the wanted state
// too; a copy that exists but differs is an error in either case.
Result<std::string> restoreWikiStoredData(const platform::RootFS& tx, const std::string& entry,
                                          const wikiFileState& wanted, bool missingAllowed, const std::string& expected) {
  auto read = readWikiImportFile(tx, entry);
  if (!read.ok()) return read.error();
  if (!read->state.Exists && missingAllowed && wikiState(expected, wanted.Mode) == wanted) return expected;
  if (read->state.Exists && sameWikiFileState(read->state, wanted)) return std::move(read->content);
  return Error::New("wiki recovery data " + Quote(entry) + " changed");
}

}  // namespace

// Compares the transaction directory with the names the plan accounts for; the map value is true
// where a directory is required. Only names, types and directory privacy are checked here, while
// contents are compared when each copy is prepared or restored.
Error checkWikiStoredEntries(const platform::RootFS& tx, const wikiImportPlan& plan) {
  std::map<std::string, bool> allowed = {{"journal.json", false}, {"source", true}, {"backup", true}};
  for (size_t i = 0; i < plan.Files.size(); i++) {
    allowed["source/" + std::to_string(i)] = false;
    // A page that did not exist before has no backup, so a backup entry under its index counts as
    // unknown.
    if (plan.Files[i].Before.Exists) allowed["backup/" + std::to_string(i)] = false;
  }
  for (const char* d : {".", "source", "backup"}) {
    auto info = std::string(d) == "." ? tx.LstatRoot() : tx.Lstat(d);
    if (!info.ok()) {
      // Until the plan is Prepared, staging may have stopped before source or backup was made. The
      // transaction directory itself must exist in every case.
      if (std::string(d) != "." && !plan.Prepared && platform::IsNotExist(info.error())) continue;
      return info.error();
    }
    if (!isPrivateWikiDir(*info, true)) return Error::New("wiki recovery directory " + Quote(d) + " must be private");
    auto entries = tx.ReadDir(d);
    if (!entries.ok()) return entries.error();
    // Bounds the listing before the entries are walked. With three files the limit is 7, while the
    // top level has 3 permitted names and source at most 3.
    if (entries->size() > plan.Files.size() + 4) {
      return Error::New("unknown or unsafe wiki recovery entry " + Quote(std::string(d) + "/") + "; retain it for review");
    }
    for (const auto& e : *entries) {
      std::string rel = std::string(d) == "." ? e.name : std::string(d) + "/" + e.name;
      auto it = allowed.find(rel);
      bool ok = it != allowed.end() && ((it->second && e.type == platform::FileType::Dir) ||
                                        (!it->second && e.type == platform::FileType::Regular));
      if (!ok) return Error::New("unknown or unsafe wiki recovery entry " + Quote(rel) + "; retain it for review");
    }
  }
  return Error();
}

// Stages a new plan, or continues one whose location is already set. It fills in location and
// Project for a new plan and sets Prepared once every copy is stored. It touches no wiki page.
Error stageWikiImport(const std::string& projectDir, wikiImportPlan& plan, WikiGitLocation* where) {
  auto git = wikiGitDirectory(projectDir, where);
  if (!git.ok()) return git.error();
  auto storage = wikiStateRoot(git->gitDir, true);
  if (!storage.ok()) return storage.error();
  bool fresh = plan.location.empty();
  std::string name;
  if (!fresh) {
    name = lastElement(plan.location);
  } else {
    auto named = files::privateDirectoryName("import-");
    if (!named.ok()) return named.error();
    name = std::move(*named);
    if (Error err = files::makeDirectory(*storage, name, 0700)) return err;
    plan.location = git->gitDir + "/vestak/wiki-imports/" + name;
    plan.Project = git->project;
  }
  auto tx = storage->OpenRoot(name);
  if (!tx.ok()) return tx.error();
  if (fresh) {
    plan.Prepared = false;
    // The journal goes to disk with Prepared false before any copy is stored, so a run that stops
    // halfway leaves a transaction that can be recognised and continued.
    if (Error saveErr = saveWikiJournal(*tx, plan)) {
      auto journal = tx->Lstat("journal.json");
      // Only a journal known to be absent permits removing the new directory. If it exists, or its
      // state cannot be read, the directory and plan.location are kept for recovery.
      if (!journal.ok() && platform::IsNotExist(journal.error())) {
        auto inner = tx->LstatRoot();
        auto outer = storage->Lstat(name);
        Error cleanup;
        // Removal goes by name, so the name must still lead to the directory that was opened;
        // otherwise something put in its place could be deleted.
        if (inner.ok() && outer.ok() && platform::SameFile(*inner, *outer)) {
          cleanup = files::removeDirectory(*storage, name);
        } else {
          cleanup = Join({Error::New("wiki recovery directory changed before cleanup"), inner.error(), outer.error()});
        }
        if (!cleanup) {
          // An empty location makes the plan count as new again, so a later call starts with
          // another directory.
          plan.location.clear();
          return saveErr;
        }
        return Error::WrapMessage("initial wiki journal failed; retain recovery state at " + Quote(plan.location) + ": " +
                                      Join({saveErr, cleanup}).Message(),
                                  saveErr);
      }
      return Error::WrapMessage("saving initial wiki journal at " + Quote(plan.location) + ": " +
                                    Join({saveErr, journal.error()}).Message(),
                                saveErr);
    }
  }
  if (Error err = checkWikiStoredEntries(*tx, plan)) return err;
  for (const char* d : {"source", "backup"}) {
    Error err = files::makeDirectory(*tx, d, 0700);
    // A continued transaction may already have these directories; the check above has verified
    // their type and privacy.
    if (err && !platform::IsExist(err)) return err;
  }
  auto project = platform::RootFS::Open(projectDir);
  if (!project.ok()) return project.error();
  for (size_t i = 0; i < plan.Files.size(); i++) {
    const auto& f = plan.Files[i];
    std::string idx = std::to_string(i);
    if (Error err = prepareWikiStoredData(*tx, "source/" + idx, plan.source[i], plan, sourceState(f))) return err;
    if (f.Before.Exists) {
      // The destination is checked before its backup is stored, because the backup bytes come from
      // the plan and not from a new read of the page.
      if (Error err = recheckWikiImportDestination(*project, plan, f.Path, f.Before, f.After, f.Installed)) return err;
      if (Error err = prepareWikiStoredData(*tx, "backup/" + idx, plan.backup[i], plan, f.Before)) return err;
    }
  }
  if (Error err = files::syncParentDirectory(*storage, name, plan.hooks)) return err;
  // Prepared is written last, after all copies and the directory entry. From then on a missing
  // copy is an error and is no longer rebuilt. If the save fails, the flag is reset so that memory
  // does not run ahead of the disk.
  if (!plan.Prepared) {
    plan.Prepared = true;
    if (Error err = saveWikiJournal(*tx, plan)) {
      plan.Prepared = false;
      return err;
    }
  }
  return Error();
}

// Refills a plan read from a journal with the page contents needed to continue, writing nothing.
// It plans the import again from the snapshot, requires the same paths and results, and then reads
// the stored copies. After an error, source and backup may be only partly filled.
Error restoreWikiImport(const std::string& projectDir, wikiImportPlan& plan, const WikiSnapshot* snapshot) {
  if (!snapshot || snapshot->Head != plan.Head) {
    return Error::New("wiki changed since the interrupted import; keep recovery data at " + Quote(plan.location));
  }
  auto fresh = planWikiImport(projectDir, plan.Remote, *snapshot);
  if (!fresh.ok()) return fresh.error();
  const std::string differs = "wiki recovery plan differs from the pinned snapshot";
  if (fresh->Files.size() != plan.Files.size()) return Error::New(differs);
  auto tx = platform::RootFS::Open(plan.location);
  if (!tx.ok()) return tx.error();
  if (Error err = checkWikiStoredEntries(*tx, plan)) return err;
  plan.source.clear();
  plan.backup.clear();
  uint64_t total = 0;
  for (size_t i = 0; i < plan.Files.size(); i++) {
    const auto& f = plan.Files[i];
    const auto& now = fresh->Files[i];
    // Before is left out of this comparison: for a page that was already installed, the new plan
    // sees the new content as its Before.
    if (f.Path != now.Path || !(f.After == now.After)) return Error::New(differs);
    const wikiFileState& cur = now.Before;
    // Once Prepared, a page may hold its new content even with Installed false, since the run can
    // stop between the rename and the journal save. Before that no page has been written, so only
    // the old state is acceptable.
    bool consistent = plan.Prepared ? (sameWikiFileState(cur, f.After) || (!f.Installed && sameWikiFileState(cur, f.Before)))
                                    : (!f.Installed && sameWikiFileState(cur, f.Before));
    if (!consistent) {
      return Error::New("wiki file " + Quote(f.Path) + " changed after the import stopped; keep recovery data at " +
                        Quote(plan.location));
    }
    std::string idx = std::to_string(i);
    auto src = restoreWikiStoredData(*tx, "source/" + idx, sourceState(f), !plan.Prepared, fresh->source[i]);
    if (!src.ok()) return src.error();
    plan.source.push_back(std::move(*src));
    std::string backup;
    if (f.Before.Exists) {
      auto b = restoreWikiStoredData(*tx, "backup/" + idx, f.Before, !plan.Prepared, fresh->backup[i]);
      if (!b.ok()) return b.error();
      backup = std::move(*b);
    }
    total += backup.size();
    if (total > kImportTotalLimit) return Error::New("wiki recovery backups exceed size limit");
    // One element is added per file, empty where there was nothing to back up, so that backup
    // keeps the same indexes as Files.
    plan.backup.push_back(std::move(backup));
  }
  // Identities come from the new plan, so later parent checks compare with the directories as they
  // are now.
  plan.identities = fresh->identities;
  return Error();
}

}  // namespace vestak::wiki
