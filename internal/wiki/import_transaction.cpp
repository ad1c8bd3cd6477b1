// One import under the exclusive lock: every destination re-checked before
// it is written, each installed page recorded in the journal, the baseline
// written last, everything verified, the journal marked complete.
#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/file_lock.hpp"
#include "internal/platform/quote.hpp"
#include "internal/wiki/git_metadata.hpp"
#include "internal/wiki/import_internal.hpp"

namespace vestak::wiki {

using platform::Quote;

// Compares what two plans say about the import, file by file and in order. The contents in source
// and backup, the identities and the location are left out; applyWikiImport compares the location
// itself.
bool sameWikiJournal(const wikiImportPlan& a, const wikiImportPlan& b) {
  if (a.Head != b.Head || a.Project != b.Project || a.Remote != b.Remote || a.Prepared != b.Prepared ||
      a.Complete != b.Complete || a.Files.size() != b.Files.size()) {
    return false;
  }
  for (size_t i = 0; i < a.Files.size(); i++) {
    const auto &x = a.Files[i], &y = b.Files[i];
    if (x.Path != y.Path || !(x.Before == y.Before) || !(x.After == y.After) || x.Installed != y.Installed) return false;
  }
  return true;
}

namespace {

// Walks dir from the top and creates what is missing. For "wiki/sub" it visits "wiki", then
// "wiki/sub", and ends when start reaches 9, past the length of 8.
Error createWikiImportParents(const platform::RootFS& root, wikiImportPlan& plan, const std::string& dir) {
  std::string prefix;
  size_t start = 0;
  while (start <= dir.size()) {
    size_t slash = dir.find('/', start);
    if (slash == std::string::npos) slash = dir.size();
    prefix = dir.substr(0, slash);
    start = slash + 1;
    auto info = lstatMaybe(root, prefix);
    if (!info.ok()) return info.error();
    if (!*info) {
      auto it = plan.identities.find(prefix);
      // A recorded identity means the directory was there earlier, so its absence is a change by
      // someone else and it is not created again.
      if (it != plan.identities.end() && it->second) return Error::New("wiki parent " + Quote(prefix) + " disappeared");
      if (Error err = files::makeDirectory(root, prefix, 0755)) return err;
      auto made = root.Lstat(prefix);
      if (!made.ok()) return made.error();
      // Recorded so that the check below, and later pages under the same parent, recognise the
      // directory as the import's own.
      plan.identities[prefix] = identityOf(*made);
      if (Error err = files::syncParentDirectory(root, prefix)) return err;
      info = std::optional<platform::FileInfo>(*made);
    }
    auto it = plan.identities.find(prefix);
    // An existing directory without a recorded identity is refused too, for example one that
    // somebody made after planning.
    if (!(*info)->IsDir() || it == plan.identities.end() || !sameIdentity(identityOf(**info), it->second)) {
      return Error::New("wiki parent " + Quote(prefix) + " changed");
    }
  }
  return Error();
}

}  // namespace

Error applyWikiImport(const std::string& projectDir, wikiImportPlan& plan, WikiGitLocation* where) {
  auto git = wikiGitDirectory(projectDir, where);
  if (!git.ok()) return git.error();
  auto storage = wikiStateRoot(git->gitDir, true);
  if (!storage.ok()) return storage.error();
  auto lockInfo = storage->Lstat("lock");
  if (lockInfo.ok() && !lockInfo->IsRegular()) return Error::New("unsafe wiki recovery lock");
  if (!lockInfo.ok() && !platform::IsNotExist(lockInfo.error())) return lockInfo.error();
  auto lock = files::openLockFile(*storage, "lock", 0600);
  if (!lock.ok()) return lock.error();
  if (Error err = platform::TryLockExclusive(*lock, "wiki import lock is held")) {
    return Error::Wrap("another wiki import is active: ", err);
  }
  // Releases the lock on every return below. It is declared after lock and so destroyed before it,
  // while the file is still open.
  struct Unlock {
    platform::File& f;
    ~Unlock() { (void)platform::Unlock(f); }
  } unlock{*lock};

  auto pending = findWikiImport(projectDir, plan.Remote, where);
  if (!pending.ok()) return pending.error();
  // The plan must agree with the disk as seen under the lock: another pending import, a vanished
  // transaction or a differing journal each stop the run.
  if (*pending && (*pending)->location != plan.location) {
    return Error::New("another wiki import needs recovery at " + Quote((*pending)->location));
  }
  if (!*pending && !plan.location.empty()) return Error::New("wiki recovery state changed before import");
  if (*pending && !sameWikiJournal(**pending, plan)) return Error::New("wiki recovery journal changed before import");

  auto root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return root.error();
  if (Error err = recheckWikiImport(*root, plan, false)) return err;
  // Asked before staging, so a remote that has already moved leaves no new transaction behind.
  if (Error err = RecheckWikiHead(plan.Remote, plan.Head)) return err;
  if (Error err = stageWikiImport(projectDir, plan, where)) return err;
  if (Error err = recheckWikiImport(*root, plan, false)) return err;
  auto tx = storage->OpenRoot(plan.location.substr(plan.location.rfind('/') + 1));
  if (!tx.ok()) return tx.error();

  for (size_t i = 0; i < plan.Files.size(); i++) {
    wikiImportFile& f = plan.Files[i];
    // The last file is the baseline. A head that moved meanwhile stops the run here with the pages
    // installed and the baseline unwritten, and the transaction can be resumed.
    if (i + 1 == plan.Files.size()) {
      if (Error err = recheckWikiImport(*root, plan, true)) return err;
      if (Error err = RecheckWikiHead(plan.Remote, plan.Head)) return err;
    }
    auto read = readWikiImportFile(*root, f.Path);
    if (!read.ok()) return read.error();
    // Covers a run that stopped after the rename but before the journal save. The flag set here
    // reaches the disk with the next save.
    if (sameWikiFileState(read->state, f.After)) {
      f.Installed = true;
      continue;
    }
    // A page marked Installed that no longer has its new content was changed afterwards, so it is
    // refused even if it is back to its old state.
    if (!sameWikiFileState(read->state, f.Before) || f.Installed) {
      return Error::New("wiki destination " + Quote(f.Path) + " changed; recovery data is at " + Quote(plan.location));
    }
    if (Error err = createWikiImportParents(*root, plan, files::parentDir(f.Path))) return err;
    const platform::RootFS& project = *root;
    auto recheck = [&]() { return recheckWikiImportDestination(project, plan, f.Path, f.Before, f.After, f.Installed); };
    // Where no page existed, creation is demanded, so a file that appears at the last moment is
    // not replaced.
    files::publication pub = publishWikiFile(*root, f.Path, plan.source[i], f.After.Mode, !f.Before.Exists, recheck, plan.hooks);
    // A publication can report both a change and an error. The page then counts as installed in
    // memory, and the next run recognises it by its content.
    if (pub.changed) {
      f.Installed = true;
      auto now = root->Lstat(f.Path);
      if (!now.ok()) return now.error();
      plan.identities[f.Path] = identityOf(*now);
      if (pub.err) return pub.err;
    } else if (pub.err) {
      return pub.err;
    }
    // Saved after each page, so an interruption leaves at most the latest publication unrecorded.
    if (Error err = saveWikiJournal(*tx, plan)) return err;
  }
  if (Error err = recheckWikiImport(*root, plan, true)) return err;
  plan.Complete = true;
  if (Error err = saveWikiJournal(*tx, plan)) {
    // Without a saved journal the import still counts as pending on disk, so the plan in memory
    // must say the same.
    plan.Complete = false;
    return err;
  }
  return Error();
}

}  // namespace vestak::wiki
