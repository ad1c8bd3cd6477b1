// The recovery storage in the Git directory, its privacy checks, the
// journal of one transaction, and the search for an interrupted import.
#include <sys/stat.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/files/safe_read.hpp"
#include "internal/platform/file_lock.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/wiki/git_metadata.hpp"
#include "internal/wiki/import_internal.hpp"

namespace vestak::wiki {

using platform::Quote;

// Private means no permission bit for group or others: 0700 & 0077 is 0 and passes, while 0750 &
// 0077 leaves 0050 and is refused.
bool isPrivateWikiDir(const platform::FileInfo& info, bool transaction) {
  (void)transaction;
  return info.IsDir() && (info.mode & 0077) == 0;
}

bool isPrivateWikiFile(const platform::FileInfo& info) { return info.IsRegular() && (info.mode & 0077) == 0; }

// Opens the recovery storage below the Git directory after checking each level. With `create`
// false a missing directory comes back as a not-exist error, which findWikiImport and
// lockWikiStorage read as "no storage yet", so that error must stay recognisable.
Result<platform::RootFS> wikiStateRoot(const std::string& gitDir, bool create) {
  auto git = platform::RootFS::Open(gitDir);
  if (!git.ok()) return git.error();
  // The last component is there so that both storage directories are parents of the checked path.
  if (Error err = files::checkParents(*git, "vestak/wiki-imports/journal", "wiki recovery storage")) return err;
  if (create) {
    for (const char* d : {"vestak", "vestak/wiki-imports"}) {
      Error err = files::makeDirectory(*git, d, 0700);
      // A directory that is already there is accepted here, because the loop below checks its type
      // and mode whether it is new or old.
      if (err && !platform::IsExist(err)) return err;
    }
  }
  for (const char* d : {"vestak", "vestak/wiki-imports"}) {
    auto info = git->Lstat(d);
    if (!info.ok()) return info.error();
    if (!isPrivateWikiDir(*info, false)) return Error::New("wiki recovery directory " + Quote(d) + " must be private");
  }
  return git->OpenRoot("vestak/wiki-imports");
}

// ---- the journal ----

namespace {

// The value of `obj` under `key` matched without regard to letter case
// (the last one written wins); an unknown key is refused.
Error decodeObject(const nlohmann::json& obj, const std::vector<std::string>& keys, const std::string& what,
                   std::map<std::string, const nlohmann::json*>& out) {
  if (!obj.is_object()) return Error::New("wiki journal: " + what + " must be an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    std::string lower = platform::LowerASCII(it.key());
    bool known = false;
    for (const auto& k : keys) {
      if (platform::LowerASCII(k) == lower) {
        // Stored under the spelling from `keys`, so callers look up one fixed name. The pointer
        // refers into `obj`, which must outlive the map.
        out[k] = &it.value();
        known = true;
      }
    }
    if (!known) return Error::New("wiki journal: unknown field " + Quote(it.key()));
  }
  return Error();
}

// A null pointer stands for an absent field and passes, so the caller keeps its default value.
// Whether a missing field is acceptable is decided later by the checks on the finished plan.
Error typed(const nlohmann::json* v, const char* name, bool (nlohmann::json::*is)() const noexcept) {
  if (v && !(v->*is)()) return Error::New(std::string("wiki journal: field ") + name + " has the wrong type");
  return Error();
}

Error decodeState(const nlohmann::json& j, wikiFileState& s) {
  std::map<std::string, const nlohmann::json*> f;
  if (Error e = decodeObject(j, {"Exists", "Mode", "Hash"}, "a file state", f)) return e;
  // Indexing the map with an absent key yields a null pointer, which `typed` accepts.
  if (Error e = typed(f["Exists"], "Exists", &nlohmann::json::is_boolean)) return e;
  if (Error e = typed(f["Hash"], "Hash", &nlohmann::json::is_string)) return e;
  // The parser stores a non-negative integer as unsigned, so this refuses -1 as well as 420.0.
  if (f["Mode"] && !f["Mode"]->is_number_unsigned()) return Error::New("wiki journal: field Mode has the wrong type");
  if (f["Exists"]) s.Exists = f["Exists"]->get<bool>();
  if (f["Hash"]) s.Hash = f["Hash"]->get<std::string>();
  if (f["Mode"]) {
    uint64_t m = f["Mode"]->get<uint64_t>();
    // Checked before the narrowing cast, which would otherwise turn 4294967296 into mode 0.
    if (m > 0xffffffffu) return Error::New("wiki journal: field Mode is out of range");
    s.Mode = static_cast<uint32_t>(m);
  }
  return Error();
}

// An absent file must be all zero, so that it compares equal to a default state. An existing one
// may carry permission bits only, 0644 but not 0100644, and a hash of 64 lowercase hex digits, the
// length of a SHA-256 in hex.
bool validWikiState(const wikiFileState& s) {
  if (!s.Exists) return s.Mode == 0 && s.Hash.empty();
  if ((s.Mode & ~0777u) != 0 || s.Hash.size() != 64) return false;
  for (char c : s.Hash) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

// Writes the persisted fields in a fixed order, which ordered_json keeps. The in-memory fields,
// such as location and identities, are left out. A field added here must also be added to the key
// lists in decodeWikiJournal, which refuses unknown keys.
std::string encodeWikiJournal(const wikiImportPlan& plan) {
  nlohmann::ordered_json j;
  j["Version"] = plan.Version;
  j["Project"] = plan.Project;
  j["Remote"] = plan.Remote;
  j["Head"] = plan.Head;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const auto& f : plan.Files) {
    nlohmann::ordered_json e;
    e["Path"] = f.Path;
    auto state = [](const wikiFileState& s) {
      nlohmann::ordered_json o;
      o["Exists"] = s.Exists;
      o["Mode"] = s.Mode;
      o["Hash"] = s.Hash;
      return o;
    };
    e["Before"] = state(f.Before);
    e["After"] = state(f.After);
    e["Installed"] = f.Installed;
    files.push_back(std::move(e));
  }
  j["Files"] = std::move(files);
  j["Prepared"] = plan.Prepared;
  j["Complete"] = plan.Complete;
  // The indent of -1 gives one compact line. The strict handler throws on a string that is not
  // valid UTF-8 instead of writing altered bytes.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

// Works in three stages: parse the text, check the type of each field before reading it, then
// check the plan as a whole. The type checks must come first because get throws on a mismatch, and
// only the parse is inside a try block.
Result<wikiImportPlan> decodeWikiJournal(std::string_view text) {
  nlohmann::json j;
  // Reading from a stream stops after one JSON value, which leaves the rest for the trailing data
  // check below.
  std::istringstream in{std::string(text)};
  try {
    in >> j;
  } catch (const nlohmann::json::exception& e) {
    return Error::New(std::string("wiki journal: ") + e.what());
  }
  char c;
  while (in.get(c)) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return Error::New("trailing wiki journal data");
  }
  wikiImportPlan plan;
  // The plan's default is 1; starting from 0 makes a journal without a Version fail the check
  // below instead of passing as version 1.
  plan.Version = 0;
  std::map<std::string, const nlohmann::json*> f;
  if (Error e = decodeObject(j, {"Version", "Project", "Remote", "Head", "Files", "Prepared", "Complete"}, "the journal", f)) {
    return e;
  }
  if (f["Version"] && !f["Version"]->is_number_integer()) return Error::New("wiki journal: field Version has the wrong type");
  for (const char* k : {"Project", "Remote", "Head"}) {
    if (Error e = typed(f[k], k, &nlohmann::json::is_string)) return e;
  }
  for (const char* k : {"Prepared", "Complete"}) {
    if (Error e = typed(f[k], k, &nlohmann::json::is_boolean)) return e;
  }
  // A null Files passes the type check but leaves the list empty, and the size check below then
  // refuses it.
  if (f["Files"] && !f["Files"]->is_array() && !f["Files"]->is_null()) return Error::New("wiki journal: field Files has the wrong type");
  if (f["Version"]) plan.Version = f["Version"]->get<int>();
  if (f["Project"]) plan.Project = f["Project"]->get<std::string>();
  if (f["Remote"]) plan.Remote = f["Remote"]->get<std::string>();
  if (f["Head"]) plan.Head = f["Head"]->get<std::string>();
  if (f["Prepared"]) plan.Prepared = f["Prepared"]->get<bool>();
  if (f["Complete"]) plan.Complete = f["Complete"]->get<bool>();
  if (f["Files"] && f["Files"]->is_array()) {
    for (const auto& e : *f["Files"]) {
      std::map<std::string, const nlohmann::json*> ff;
      if (Error err = decodeObject(e, {"Path", "Before", "After", "Installed"}, "a file", ff)) return err;
      if (Error err = typed(ff["Path"], "Path", &nlohmann::json::is_string)) return err;
      if (Error err = typed(ff["Installed"], "Installed", &nlohmann::json::is_boolean)) return err;
      wikiImportFile file;
      if (ff["Path"]) file.Path = ff["Path"]->get<std::string>();
      if (ff["Installed"]) file.Installed = ff["Installed"]->get<bool>();
      if (ff["Before"]) {
        if (Error err = decodeState(*ff["Before"], file.Before)) return err;
      }
      if (ff["After"]) {
        if (Error err = decodeState(*ff["After"], file.After)) return err;
      }
      plan.Files.push_back(std::move(file));
    }
  }
  // The last entry is the baseline, so 2 to 10001 files means 1 to 10000 pages. Complete without
  // Prepared would claim that an import finished before it was staged.
  if (plan.Version != 1 || !IsWikiCommit(plan.Head) || plan.Files.size() < 2 || plan.Files.size() > 10001 ||
      (plan.Complete && !plan.Prepared)) {
    return Error::New("invalid wiki import journal");
  }
  // Each destination must end as an existing file, so an entry that would delete something is
  // refused. Installed needs a prepared plan for the same reason as Complete does.
  for (const auto& file : plan.Files) {
    if (!file.Path.starts_with("wiki/") || !validWikiState(file.Before) || !validWikiState(file.After) ||
        !file.After.Exists || (file.Installed && !plan.Prepared)) {
      return Error::New("invalid wiki journal file");
    }
  }
  // The baseline must come last and hold exactly the head commit and an LF with mode 0644. Its
  // expected hash is computed from Head here, so a journal whose Head and baseline disagree is
  // refused.
  const auto& last = plan.Files.back();
  if (last.Path != kBaselinePath || !(last.After == wikiState(plan.Head + "\n", 0644))) {
    return Error::New("invalid wiki journal baseline");
  }
  // Rebuilds a snapshot without contents so that the paths and modes from the journal go through
  // the same validation as a snapshot. The loop leaves out the baseline, and substr(5) drops
  // "wiki/": "wiki/Home.md" becomes "Home.md".
  WikiSnapshot snap;
  snap.Head = plan.Head;
  for (size_t i = 0; i + 1 < plan.Files.size(); i++) {
    snap.Files.push_back({plan.Files[i].Path.substr(5), static_cast<mode_t>(plan.Files[i].After.Mode), {}});
  }
  if (Error err = ValidateWikiSnapshot(&snap)) return err;
  return plan;
}

// Checks type, mode and size before the file is opened, and Lstat keeps a link from passing as a
// regular file.
Result<wikiImportPlan> loadWikiJournal(const platform::RootFS& tx) {
  auto info = tx.Lstat("journal.json");
  if (!info.ok()) return info.error();
  if (!isPrivateWikiFile(*info) || info->size > kJournalLimit) return Error::New("unsafe wiki import journal");
  auto f = files::openInspectedFile(tx, "journal.json");
  if (!f.ok()) return f.error();
  // One byte above the limit, so a journal of exactly 8388608 bytes still lies below the bound.
  auto text = f->ReadAllLimited(kJournalLimit + 1);
  if (!text.ok()) return text.error();
  return decodeWikiJournal(*text);
}

Error saveWikiJournal(const platform::RootFS& tx, const wikiImportPlan& plan) {
  std::string text = encodeWikiJournal(plan);
  // The same limit as in loadWikiJournal; a larger journal would be written but refused by the
  // next run.
  if (text.size() > kJournalLimit) return Error::New("wiki journal exceeds size limit");
  return publishWikiFile(tx, "journal.json", text, 0600, false, nullptr, plan.hooks).err;
}

// ---- interrupted transactions ----

namespace {

// The publication path's temporaries, and those of the wiki's earlier
// name scheme.
bool isTemp(const std::string& name) { return files::isEarlierTemporaryName(name) || files::isTemporaryName(name); }

// A transaction directory that never got a journal: nothing in it but
// temporary files (and the empty directories for stored copies).
bool abandonedTransaction(const platform::RootFS& tx) {
  // Only a definite "not there" counts. With any other error the answer is false, so the directory
  // is kept and findWikiImport goes on to load the journal and report the problem.
  auto journal = tx.Lstat("journal.json");
  if (journal.ok() || !platform::IsNotExist(journal.error())) return false;
  auto entries = tx.ReadDir(".");
  if (!entries.ok()) return false;
  for (const auto& e : *entries) {
    if (e.type == platform::FileType::Regular && isTemp(e.name)) continue;
    // These two may hold temporary files only. A stored copy under a final name, or anything else
    // unexpected, makes the transaction count as not abandoned.
    if (e.type == platform::FileType::Dir && (e.name == "source" || e.name == "backup")) {
      auto inner = tx.ReadDir(e.name);
      if (!inner.ok()) return false;
      for (const auto& i : *inner) {
        if (i.type != platform::FileType::Regular || !isTemp(i.name)) return false;
      }
      continue;
    }
    return false;
  }
  return true;
}

// Looks at one directory only and does not descend. A missing directory, or a file that vanishes
// between the listing and the deletion, is no error; links and directories are left alone even
// when their name matches.
Error removeTempFiles(const platform::RootFS& dir, const std::string& at) {
  auto entries = dir.ReadDir(at);
  if (!entries.ok()) return platform::IsNotExist(entries.error()) ? Error() : entries.error();
  for (const auto& e : *entries) {
    if (e.type != platform::FileType::Regular || !isTemp(e.name)) continue;
    Error err = files::deleteFile(dir, at == "." ? e.name : at + "/" + e.name);
    if (err && !platform::IsNotExist(err)) return err;
  }
  return Error();
}

}  // namespace

Result<std::optional<wikiImportPlan>> findWikiImport(const std::string& projectDir, const std::string& remote,
                                                     WikiGitLocation* where) {
  using None = std::optional<wikiImportPlan>;
  struct stat st;
  if (::lstat((projectDir + "/.git").c_str(), &st) != 0) return None();
  auto git = wikiGitDirectory(projectDir, where);
  if (!git.ok()) return git.error();
  // Opened without creating anything, so a search leaves no storage behind in a project that never
  // had an import.
  auto storage = wikiStateRoot(git->gitDir, false);
  if (!storage.ok()) {
    if (platform::IsNotExist(storage.error())) return None();
    return storage.error();
  }
  auto entries = storage->ReadDir(".");
  if (!entries.ok()) return entries.error();
  if (entries->size() > 1000) return Error::New("too many wiki recovery transactions");
  std::string storagePath = git->gitDir + "/vestak/wiki-imports";
  std::optional<wikiImportPlan> found;
  for (const auto& e : *entries) {
    // The lock file lies beside the transaction directories and would otherwise be refused as an
    // unsafe entry.
    if (e.name == "lock") continue;
    std::string path = storagePath + "/" + e.name;
    if (e.type != platform::FileType::Dir) return Error::New("unsafe wiki recovery entry " + Quote(path));
    auto tx = storage->OpenRoot(e.name);
    if (!tx.ok()) return Error::WrapMessage("wiki recovery state needs review at " + Quote(path) + ": " + tx.error().Message(), tx.error());
    // Without a journal there is nothing to resume; removing such a directory is left to
    // cleanStaleWikiImportState, which holds the lock.
    if (abandonedTransaction(*tx)) continue;
    auto plan = loadWikiJournal(*tx);
    if (!plan.ok()) {
      return Error::WrapMessage("wiki recovery state needs review at " + Quote(path) + ": " + plan.error().Message(),
                                plan.error());
    }
    // Finished transactions are passed over before the identity check, so an old import from
    // another remote does not block this one.
    if (plan->Complete) continue;
    // An unfinished import of another project path or remote stops the search. Skipping it would
    // let a new import start over half-installed files.
    if (plan->Project != git->project || plan->Remote != remote) {
      return Error::New("wiki recovery identity mismatch at " + Quote(path));
    }
    plan->location = path;
    // The loop goes on after the first hit to notice a second one, since nothing here could tell
    // which of the two to resume.
    if (found) return Error::New("multiple incomplete wiki imports at " + Quote(storagePath));
    found = std::move(*plan);
  }
  return found;
}

namespace {

// The recovery storage of a project with its import lock taken (released
// when `lock` closes).
struct lockedWikiStorage {
  // The link-free project path, as wikiGitDirectory reports it.
  std::string project;
  platform::RootFS storage;
  platform::File lock;
};

// None when the project has no Git directory of its own or no recovery
// storage yet. A lock held by another run is "another wiki import is
// active: wiki import lock is held".
Result<std::optional<lockedWikiStorage>> lockWikiStorage(const std::string& projectDir, WikiGitLocation* where) {
  struct stat st;
  if (::lstat((projectDir + "/.git").c_str(), &st) != 0) return std::optional<lockedWikiStorage>();
  // Without a Git directory of its own the project has no recovery storage;
  // an import would stop on that itself.
  auto git = wikiGitDirectory(projectDir, where);
  if (!git.ok()) return std::optional<lockedWikiStorage>();
  auto storage = wikiStateRoot(git->gitDir, false);
  if (!storage.ok()) {
    if (platform::IsNotExist(storage.error())) return std::optional<lockedWikiStorage>();
    return storage.error();
  }
  auto lockInfo = storage->Lstat("lock");
  // Checked before the lock is opened, so a link or directory under this name is refused. A
  // missing lock file passes.
  if (lockInfo.ok() && !lockInfo->IsRegular()) return Error::New("unsafe wiki recovery lock");
  auto lock = files::openLockFile(*storage, "lock", 0600);
  if (!lock.ok()) return lock.error();
  if (Error err = platform::TryLockExclusive(*lock, "wiki import lock is held")) {
    return Error::Wrap("another wiki import is active: ", err);
  }
  // Moving the handles keeps the lock held for as long as the returned value lives.
  return std::optional<lockedWikiStorage>(lockedWikiStorage{git->project, std::move(*storage), std::move(*lock)});
}

}  // namespace

Error checkNoActiveWikiImport(const std::string& projectDir, WikiGitLocation* where) {
  auto locked = lockWikiStorage(projectDir, where);
  // `locked` is destroyed on return, which lets the lock go. The answer holds only for that
  // moment, and another run may take the lock right after.
  return locked.ok() ? Error() : locked.error();
}

Error cleanStaleWikiImportState(const std::string& projectDir, WikiGitLocation* where) {
  // Stays in scope to the end of the function, so every deletion below happens under the lock.
  auto locked = lockWikiStorage(projectDir, where);
  if (!locked.ok()) return locked.error();
  if (!*locked) return Error();
  const platform::RootFS* storage = &(*locked)->storage;
  auto project = platform::RootFS::Open((*locked)->project);
  if (!project.ok()) return project.error();
  auto top = lstatMaybe(*project, "wiki");
  // A link named wiki is not entered, which keeps the cleaning inside the project tree.
  if (top.ok() && *top && (*top)->IsDir()) {
    // The directories are collected first and cleaned afterwards, so nothing is deleted from a
    // directory while it is being walked. walkWiki reports only what lies below its start, so
    // "wiki" itself is put in by hand.
    std::vector<std::string> dirs = {"wiki"};
    Error walk = walkWiki(*project, "wiki", [&](const std::string& path, const platform::FileInfo& info) {
      if (info.IsDir()) dirs.push_back(path);
      return Error();
    });
    if (walk) return walk;
    for (const auto& d : dirs) {
      if (Error err = removeTempFiles(*project, d)) return err;
    }
  }
  auto entries = storage->ReadDir(".");
  if (!entries.ok()) return entries.error();
  for (const auto& e : *entries) {
    if (e.type != platform::FileType::Dir || !e.name.starts_with("import-")) continue;
    auto tx = storage->OpenRoot(e.name);
    // Cleaning passes over a transaction it cannot open; findWikiImport reports it as needing
    // review.
    if (!tx.ok()) continue;
    bool abandoned = abandonedTransaction(*tx);
    // Temporary files are removed from journaled transactions too, whose journal and stored copies
    // stay. Only an abandoned transaction is removed as a whole.
    for (const char* d : {".", "source", "backup"}) {
      if (Error err = removeTempFiles(*tx, d)) return err;
    }
    if (abandoned) {
      // The inner directories go first. An abandoned transaction held nothing else but temporary
      // files, so its own directory is empty when its turn comes.
      for (const char* d : {"source", "backup"}) {
        Error err = files::removeDirectory(*tx, d);
        if (err && !platform::IsNotExist(err)) return err;
      }
      if (Error err = files::removeDirectory(*storage, e.name)) return err;
    }
  }
  return Error();
}

}  // namespace vestak::wiki
