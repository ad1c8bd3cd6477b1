/*
 * Tests the wiki import from its journal text up to whole transactions, on temporary directories
 * and a real git repository. The first test decodes altered journals, WikiPublishTest calls the
 * single-file publish step directly, and WikiTransactionTest plans, stages, applies, interrupts
 * and restores complete imports. The transaction tests swap the global wikiHeadRechecker for a
 * lambda, so each test decides when the remote appears to move, and the fixture puts the real one
 * back. An Error converts to true when it holds a failure, so ASSERT_FALSE on one means the call
 * succeeded.
 */
#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/wiki/git_metadata.hpp"
#include "internal/wiki/import.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::wiki {
namespace {

using testsupport::TempDir;
const std::string kHead(40, 'a');

// A valid journal text with two pages and the baseline.
std::string Journal(const std::function<void(wikiImportPlan&)>& edit = {}) {
  // The edit runs after all fields are set, so each case can break one part of an otherwise valid
  // journal. The files cover a page to create, a page to replace and, as the last element, the
  // baseline, whose content is the head plus a newline.
  wikiImportPlan p;
  p.Project = "/p";
  p.Remote = "https://h/o/r.wiki.git";
  p.Head = kHead;
  p.Files = {{"wiki/Home.md", {}, wikiState("x", 0644), false},
             {"wiki/a/b.md", wikiState("old", 0600), wikiState("y", 0755), false},
             {"wiki/.vestak-wiki-base", {}, wikiState(kHead + "\n", 0644), false}};
  if (edit) edit(p);
  return encodeWikiJournal(p);
}

// Decoding must accept exactly what encoding writes and refuse altered text. Trailing white space
// is allowed, but a second JSON value after the first is not.
TEST(WikiJournal, RoundTripsAndRefusesWhatItMustNotTrust) {
  auto ok = decodeWikiJournal(Journal());
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_EQ(ok->Files[1].Before.Mode, 0600u);
  // Comparing the encoded text again covers every encoded field without listing them.
  EXPECT_EQ(encodeWikiJournal(*ok), Journal());
  EXPECT_EQ(Journal().find(' '), std::string::npos) << "written without insignificant white space";
  EXPECT_TRUE(decodeWikiJournal(Journal() + " \n").ok());

  struct Case {
    std::string text;
    std::string message;  // empty: any refusal
  };
  std::string j = Journal();
  // Some cases differ only subtly. "../../outside.md" lacks the wiki/ prefix and is an invalid
  // journal file, while "wiki/../../outside.md" has it and is refused for its path below wiki.
  // Mode 0600 is accepted as the Before of b.md, but not as the After of a page. Decimal 438 is
  // 0666, which the baseline may not have, and 04755 has a bit outside 0777.
  const Case cases[] = {
      {j + "{}", "trailing wiki journal data"},
      {j.substr(0, j.size() / 2), ""},  // truncated
      {"", ""},
      {"{\"Version\":1,\"Extra\":true}", "wiki journal: unknown field \"Extra\""},
      {Journal([](auto& p) { p.Complete = true; }), "invalid wiki import journal"},
      {Journal([](auto& p) { p.Version = 2; }), "invalid wiki import journal"},
      {Journal([](auto& p) { p.Head = std::string(40, 'A'); }), "invalid wiki import journal"},
      {Journal([](auto& p) { p.Files.erase(p.Files.begin(), p.Files.begin() + 2); }), "invalid wiki import journal"},
      {Journal([](auto& p) { p.Files[0].Path = "../../outside.md"; }), "invalid wiki journal file"},
      {Journal([](auto& p) { p.Files[0].Path = "/etc/passwd"; }), "invalid wiki journal file"},
      {Journal([](auto& p) { p.Files[0].Installed = true; }), "invalid wiki journal file"},
      {Journal([](auto& p) { p.Files[0].After = {}; }), "invalid wiki journal file"},
      {Journal([](auto& p) { p.Files[0].Before = {false, 0644, ""}; }), "invalid wiki journal file"},
      {Journal([](auto& p) { p.Files[0].After.Mode = 04755; }), "invalid wiki journal file"},
      {Journal([](auto& p) { p.Files[0].After.Hash = "abc"; }), "invalid wiki journal file"},
      {Journal([](auto& p) { p.Files[2].After.Mode = 438; }), "invalid wiki journal baseline"},
      {Journal([](auto& p) { std::swap(p.Files[0], p.Files[2]); }), "invalid wiki journal baseline"},
      {Journal([](auto& p) { p.Files[0].Path = "wiki/../../outside.md"; }),
       "wiki file \"../../outside.md\" has an unsafe or reserved path"},
      {Journal([](auto& p) { p.Files[0].After.Mode = 0600; }), "unsupported wiki file mode for \"Home.md\""},
      {Journal([](auto& p) { p.Files[1].Path = "wiki/HOME.md"; }),
       "wiki path \"HOME.md\" collides with \"Home.md\" on another platform"},
  };
  for (const auto& c : cases) {
    auto got = decodeWikiJournal(c.text);
    // The assertion stops the test here, because error() is read next and needs a failed result.
    ASSERT_FALSE(got.ok()) << c.text;
    if (!c.message.empty()) {
      EXPECT_EQ(got.error().Message(), c.message) << c.text;
    }
  }
  // Keys are matched without regard to letter case.
  std::string lower = j;
  // The quoted key is 9 characters long, 7 letters and 2 quotes, so only the key changes and its
  // value stays.
  lower.replace(lower.find("\"Version\""), 9, "\"version\"");
  EXPECT_TRUE(decodeWikiJournal(lower).ok());
}

// Gives each test an empty directory and a RootFS opened on it, so that publishWikiFile runs
// without a plan, journal or lock.
class WikiPublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = platform::RootFS::Open(dir.path());
    ASSERT_TRUE(r.ok());
    root = std::move(*r);
  }
  // Lists every entry below the directory, so a leftover temporary file would show up as an extra
  // name. Directory iteration has no fixed order, hence the sort.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      out.push_back(e.path().lexically_relative(dir.path()).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Declared before root so that root, destroyed first, is closed before the directory goes away.
  TempDir dir;
  platform::RootFS root;
};

TEST_F(WikiPublishTest, ReplacesOrCreatesWithTheGivenModeAndLeavesNoTemporaryFile) {
  dir.WriteFile("wiki/Home.md", "old");
  // The false asks for replacement, nullptr means no last check of the destination, and the empty
  // braces mean no hooks.
  auto r = publishWikiFile(root, "wiki/Home.md", "new", 0755, false, nullptr, {});
  EXPECT_TRUE(r.changed);
  EXPECT_FALSE(r.err) << r.err.Message();
  EXPECT_EQ(dir.ReadFile("wiki/Home.md"), "new");
  // The mask keeps the nine permission bits, so the comparison is with 0755 alone.
  EXPECT_EQ(std::filesystem::status(dir.Join("wiki/Home.md")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0755));
  // Here true demands that the destination does not exist yet, which holds for New.md.
  EXPECT_TRUE(publishWikiFile(root, "wiki/New.md", "n", 0644, true, nullptr, {}).changed);
  EXPECT_THAT(Names(), ::testing::ElementsAre("wiki", "wiki/Home.md", "wiki/New.md"));
}

TEST_F(WikiPublishTest, RefusalsLeaveTheDestinationAndNoTemporaryFile) {
  dir.WriteFile("wiki/Home.md", "mine");
  // With creation demanded, an existing page yields an IsExist error and is not replaced. The
  // import relies on this for pages that were absent when it was planned.
  auto exists = publishWikiFile(root, "wiki/Home.md", "new", 0644, true, nullptr, {});
  EXPECT_FALSE(exists.changed);
  EXPECT_TRUE(platform::IsExist(exists.err)) << exists.err.Message();
  EXPECT_EQ(dir.ReadFile("wiki/Home.md"), "mine");

  // The callback stands for the last check before publishing; its error comes back unchanged and
  // the page stays as it was.
  auto recheck = publishWikiFile(root, "wiki/Home.md", "new", 0644, false, [] { return Error::New("changed"); }, {});
  EXPECT_FALSE(recheck.changed);
  EXPECT_EQ(recheck.err.Message(), "changed");
  EXPECT_EQ(dir.ReadFile("wiki/Home.md"), "mine");

  std::filesystem::create_directories(dir.Join("wiki/Dir.md"));
  // The link points at Home.md, so the later read of Home.md also shows that nothing was written
  // through the link.
  std::filesystem::create_symlink(dir.Join("wiki/Home.md"), dir.Join("wiki/Link.md"));
  for (const char* p : {"wiki/Dir.md", "wiki/Link.md"}) {
    auto r = publishWikiFile(root, p, "new", 0644, false, nullptr, {});
    EXPECT_FALSE(r.changed) << p;
    EXPECT_EQ(r.err.Message(), "unsafe wiki publication destination") << p;
  }
  EXPECT_EQ(dir.ReadFile("wiki/Home.md"), "mine");
  // All four names were made by the test itself, so none of the refused calls left a temporary
  // file.
  EXPECT_THAT(Names(), ::testing::ElementsAre("wiki", "wiki/Dir.md", "wiki/Home.md", "wiki/Link.md"));

  // A hook that fails before the rename is the step's failure.
  files::publishHooks hooks;
  hooks.beforeRename = [](std::string_view) { return Error::New("stopped"); };
  EXPECT_EQ(publishWikiFile(root, "wiki/Home.md", "x", 0644, false, nullptr, hooks).err.Message(), "stopped");
  EXPECT_EQ(dir.ReadFile("wiki/Home.md"), "mine");
}

// A project whose wiki import runs against a fixed remote head.
class WikiTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this and reads remoteHead on each call, so the fixture must still exist
    // whenever it runs.
    wikiHeadRechecker = [this](const std::string&, const std::string& expected) {
      return remoteHead == expected ? Error() : NewWikiReadinessError("changed-outside", "", "wiki HEAD changed during adoption; review the current wiki and retry");
    };
    ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
    project.WriteFile("wiki/Home.md", "old home\n");
    // Local.md is not in the snapshot, which lets tests show that an import leaves unrelated pages
    // alone.
    project.WriteFile("wiki/Local.md", "mine\n");
    ASSERT_TRUE(testsupport::CommitAll(project.path(), "start"));
  }
  // Needed because the rechecker is global: without this it would keep a lambda that refers to a
  // destroyed fixture or to a test's local variables.
  void TearDown() override { wikiHeadRechecker = recheckWikiHeadGit; }
  Result<wikiImportPlan> Plan() {
    return planWikiImport(project.path(), "https://h/o/r.wiki.git",
                          {kHead, {{"Home.md", 0644, "new home\n"}, {"sub/Guide.md", 0644, "guide\n"}}, Error()});
  }
  std::string Storage() const { return project.Join(".git/vestak/wiki-imports"); }

  TempDir project;
  std::string remoteHead = kHead;
};

// The undisturbed path: pages are replaced and created, the baseline holds the head, and both the
// plan in memory and the journal on disk end up Complete.
TEST_F(WikiTransactionTest, ImportsEveryPageBacksUpReplacementsAndCompletes) {
  auto plan = Plan();
  ASSERT_TRUE(plan.ok()) << plan.error().Message();
  ASSERT_FALSE(applyWikiImport(project.path(), *plan));
  EXPECT_EQ(project.ReadFile("wiki/Home.md"), "new home\n");
  EXPECT_EQ(project.ReadFile("wiki/sub/Guide.md"), "guide\n");
  EXPECT_EQ(project.ReadFile("wiki/Local.md"), "mine\n");
  EXPECT_EQ(project.ReadFile("wiki/.vestak-wiki-base"), kHead + "\n");
  EXPECT_TRUE(plan->Complete);
  // The substr call drops the project path and its slash, since ReadFile takes a path relative to
  // the project.
  EXPECT_EQ(project.ReadFile(plan->location.substr(project.path().size() + 1) + "/backup/0"), "old home\n");
  auto journal = decodeWikiJournal(project.ReadFile(plan->location.substr(project.path().size() + 1) + "/journal.json"));
  ASSERT_TRUE(journal.ok());
  EXPECT_TRUE(journal->Complete);
  // A complete transaction is no pending one.
  auto pending = findWikiImport(project.path(), "https://h/o/r.wiki.git");
  ASSERT_TRUE(pending.ok());
  EXPECT_FALSE(*pending);
}

TEST_F(WikiTransactionTest, ALockHeldElsewhereRefusesAtOnce) {
  // The directories are made by hand before any import, so their modes depend on the umask; the
  // chmod calls below make them private, as the import requires.
  std::filesystem::create_directories(Storage());
  ::chmod(project.Join(".git/vestak").c_str(), 0700);
  ::chmod(Storage().c_str(), 0700);
  int fd = ::open((Storage() + "/lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // flock locks belong to the open file description, so this descriptor conflicts with the one the
  // import opens, even within one process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  auto plan = Plan();
  ASSERT_TRUE(plan.ok());
  Error err = applyWikiImport(project.path(), *plan);
  EXPECT_EQ(err.Message(), "another wiki import is active: wiki import lock is held");
  EXPECT_EQ(project.ReadFile("wiki/Home.md"), "old home\n");
  ::close(fd);

  std::filesystem::remove(Storage() + "/lock");
  // With a directory in place of the lock file, the import must stop at its type check, before it
  // tries to open or lock anything.
  std::filesystem::create_directory(Storage() + "/lock");
  EXPECT_EQ(applyWikiImport(project.path(), *plan).Message(), "unsafe wiki recovery lock");
}

TEST_F(WikiTransactionTest, EditsAfterPlanningOrStagingStopTheImportAndStay) {
  auto plan = Plan();
  ASSERT_TRUE(plan.ok());
  // The edit falls between planning and applying. The first check in applyWikiImport runs before
  // staging, so the refusal leaves no transaction behind and the test can plan again.
  project.WriteFile("wiki/Home.md", "edited\n");
  EXPECT_EQ(applyWikiImport(project.path(), *plan).Message(),
            "wiki destination \"wiki/Home.md\" changed after planning");
  EXPECT_EQ(project.ReadFile("wiki/Home.md"), "edited\n");

  // A page created meanwhile where planning found none.
  project.WriteFile("wiki/Home.md", "old home\n");
  auto again = Plan();
  ASSERT_TRUE(again.ok());
  // Planning recorded Guide.md as absent, so a file there now must stop the import even though
  // there was no old content to compare.
  project.WriteFile("wiki/sub/Guide.md", "someone else\n");
  EXPECT_FALSE(applyWikiImport(project.path(), *again).ok());
  EXPECT_EQ(project.ReadFile("wiki/sub/Guide.md"), "someone else\n");
}

// Interrupts an import at its last step and then finishes it, which takes the journal, the stored
// copies and the restore through one whole recovery.
TEST_F(WikiTransactionTest, AMovingRemoteHeadStopsBeforeTheBaseline) {
  auto plan = Plan();
  ASSERT_TRUE(plan.ok());
  int calls = 0;
  wikiHeadRechecker = [&](const std::string&, const std::string& expected) {
    // The first call comes before staging and succeeds; the second comes just before the baseline
    // and fails. By then both pages are installed, but the baseline is not.
    return ++calls == 1 ? Error() : NewWikiReadinessError("changed-outside", "", "moved");
  };
  EXPECT_EQ(applyWikiImport(project.path(), *plan).Message(), "moved");
  EXPECT_FALSE(project.Exists("wiki/.vestak-wiki-base"));
  EXPECT_EQ(project.ReadFile("wiki/Home.md"), "new home\n");
  // The interrupted import is found, restored and finished.
  wikiHeadRechecker = [](const std::string&, const std::string&) { return Error(); };
  auto pending = findWikiImport(project.path(), "https://h/o/r.wiki.git");
  ASSERT_TRUE(pending.ok() && *pending) << (pending.ok() ? "none" : pending.error().Message());
  wikiImportPlan resumed = **pending;
  // The restore needs a snapshot with the same head and the same pages, because it plans the
  // import again from it.
  WikiSnapshot snap{kHead, {{"Home.md", 0644, "new home\n"}, {"sub/Guide.md", 0644, "guide\n"}}, Error()};
  ASSERT_FALSE(restoreWikiImport(project.path(), resumed, &snap));
  // The old text can only come from backup/0, since wiki/Home.md already holds the new content.
  EXPECT_EQ(resumed.backup[0], "old home\n");
  // The second run finds both pages with their new content, skips them and writes only the
  // baseline.
  ASSERT_FALSE(applyWikiImport(project.path(), resumed));
  EXPECT_EQ(project.ReadFile("wiki/.vestak-wiki-base"), kHead + "\n");
  auto stale = findWikiImport(project.path(), "https://h/o/r.wiki.git");
  EXPECT_TRUE(stale.ok() && !*stale);
}

TEST_F(WikiTransactionTest, ARestoreAgainstAMovedHeadOrChangedStoredDataChangesNothing) {
  auto plan = Plan();
  ASSERT_TRUE(plan.ok());
  // Staging alone leaves a Prepared transaction with no page installed, so any change to Home.md
  // would be the restore's doing.
  ASSERT_FALSE(stageWikiImport(project.path(), *plan));
  auto pending = findWikiImport(project.path(), "https://h/o/r.wiki.git");
  ASSERT_TRUE(pending.ok() && *pending);
  // A different head is refused before anything is planned or read, so the shorter page list plays
  // no part in the message.
  WikiSnapshot moved{std::string(40, 'b'), {{"Home.md", 0644, "new home\n"}}, Error()};
  wikiImportPlan p = **pending;
  EXPECT_EQ(restoreWikiImport(project.path(), p, &moved).Message(),
            "wiki changed since the interrupted import; keep recovery data at \"" + p.location + "\"");
  // A stored copy that no longer matches its journal.
  std::string rel = p.location.substr(project.path().size() + 1);
  std::filesystem::permissions(project.Join(rel + "/source/0"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  project.WriteFile(rel + "/source/0", "tampered\n");
  WikiSnapshot same{kHead, {{"Home.md", 0644, "new home\n"}, {"sub/Guide.md", 0644, "guide\n"}}, Error()};
  // The check of names and types still passes, since source/0 is a regular file with a known name.
  // It is the comparison with the recorded state that fails, and a Prepared plan does not fall
  // back to the snapshot's bytes.
  EXPECT_EQ(restoreWikiImport(project.path(), p, &same).Message(), "wiki recovery data \"source/0\" changed");
  // A stray entry in the transaction.
  project.WriteFile(rel + "/stray", "x");
  auto tx = platform::RootFS::Open(p.location);
  ASSERT_TRUE(tx.ok());
  // Three files give a limit of 7 entries and the top level now has 4, so the stray file is
  // refused by its name and not by the count.
  EXPECT_EQ(checkWikiStoredEntries(*tx, p).Message(), "unknown or unsafe wiki recovery entry \"stray\"; retain it for review");
  EXPECT_EQ(project.ReadFile("wiki/Home.md"), "old home\n");
}

// Leftovers are placed in the wiki, in a live transaction and in a directory without a journal.
// The clean-up must remove all three, yet keep the staged transaction and the user's own page.
TEST_F(WikiTransactionTest, StaleTemporaryFilesAndJournalLessTransactionsAreCleanedUnderTheLock) {
  auto plan = Plan();
  ASSERT_TRUE(plan.ok());
  ASSERT_FALSE(stageWikiImport(project.path(), *plan));
  std::string rel = plan->location.substr(project.path().size() + 1);
  project.WriteFile("wiki/.vestak-wiki-tmp-AAAA", "half");
  project.WriteFile(rel + "/source/.vestak-wiki-tmp-BBBB", "half");
  std::filesystem::create_directories(Storage() + "/import-ABANDONED");
  ::chmod((Storage() + "/import-ABANDONED").c_str(), 0700);
  project.WriteFile(".git/vestak/wiki-imports/import-ABANDONED/.vestak-wiki-tmp-CCCC", "{");
  // Without the clean-up the abandoned directory is skipped, never trusted.
  auto pending = findWikiImport(project.path(), "https://h/o/r.wiki.git");
  // The lookup must succeed before the clean-up has run, so that one abandoned directory does not
  // block later imports.
  ASSERT_TRUE(pending.ok()) << pending.error().Message();
  ASSERT_FALSE(cleanStaleWikiImportState(project.path()));
  EXPECT_FALSE(project.Exists("wiki/.vestak-wiki-tmp-AAAA"));
  EXPECT_FALSE(project.Exists(rel + "/source/.vestak-wiki-tmp-BBBB"));
  EXPECT_FALSE(std::filesystem::exists(Storage() + "/import-ABANDONED"));
  EXPECT_TRUE(project.Exists(rel + "/journal.json"));
  EXPECT_EQ(project.ReadFile("wiki/Local.md"), "mine\n");
}

TEST_F(WikiTransactionTest, TheStorageHoldsAtMostAThousandEntriesAndOnlyDirectories) {
  const std::string remote = "https://h/o/r.wiki.git";
  auto none = findWikiImport(project.path(), remote);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(*none);
  std::filesystem::create_directories(Storage());
  ::chmod(project.Join(".git/vestak").c_str(), 0700);
  ::chmod(Storage().c_str(), 0700);
  project.WriteFile(".git/vestak/wiki-imports/lock", "");
  // 999 directories and the lock file make 1000 entries, which is still accepted; import-one-more
  // makes 1001 and is refused.
  for (int i = 0; i < 999; i++) std::filesystem::create_directory(Storage() + "/import-" + std::to_string(i));
  auto full = findWikiImport(project.path(), remote);
  ASSERT_TRUE(full.ok()) << full.error().Message();  // directories without a journal were abandoned
  EXPECT_FALSE(*full);
  std::filesystem::create_directory(Storage() + "/import-one-more");
  EXPECT_EQ(findWikiImport(project.path(), remote).error().Message(), "too many wiki recovery transactions");
  // Brings the count far below the limit, so that the next refusal can only be about the stray
  // file.
  for (int i = 0; i < 999; i++) std::filesystem::remove(Storage() + "/import-" + std::to_string(i));
  project.WriteFile(".git/vestak/wiki-imports/stray", "");
  auto stray = findWikiImport(project.path(), remote);
  ASSERT_FALSE(stray.ok());
  // The message shows the git directory with symbolic links resolved, so the expected text has to
  // be built from the canonical path.
  EXPECT_EQ(stray.error().Message(), "unsafe wiki recovery entry \"" +
                                         std::filesystem::canonical(project.Join(".git")).string() +
                                         "/vestak/wiki-imports/stray\"");
  // The stray file goes first, leaving the directory's mode as the only thing to refuse.
  std::filesystem::remove(Storage() + "/stray");
  ::chmod(Storage().c_str(), 0755);
  EXPECT_EQ(findWikiImport(project.path(), remote).error().Message(),
            "wiki recovery directory \"vestak/wiki-imports\" must be private");
}

}  // namespace
}  // namespace vestak::wiki
