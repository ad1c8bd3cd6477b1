// The wiki of a project, end to end: `vestak baste` and `vestak alter` as a
// user runs them, against the stand-in, whose wiki repositories are served
// by Git's smart-HTTP server and read through the real git.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/crash.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"
#include "test/support/wiki_git.hpp"

namespace vestak {
namespace {

using ::testing::AnyOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using testsupport::RunOutput;

constexpr const char* kWikiConfig =
    "repository:\n  has_wiki: true\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
    "  - path: wiki/Home.md\n    alteration: first-fit\n  - path: wiki/_Sidebar.md\n    alteration: first-fit\n"
    "  - path: wiki/_Footer.md\n    alteration: first-fit\n  - path: .github/workflows/vestak-wiki.yml\n"
    "    alteration: always\n";

class WikiTest : public standin::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the server is used.
    if (HasFatalFailure()) return;
    trust = std::make_unique<testsupport::TrustingGit>(server.ca_file());
    env.Set("PATH", trust->Path().c_str());
    ASSERT_TRUE(testsupport::InitGitRepo(repo.path()));
    ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", server.remote_url()));
    repo.WriteFile(".vestak.yml", kWikiConfig);
    // Without this commit .vestak.yml would show up as untracked, and the checks that status() is
    // empty would fail before any run had changed a thing.
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
  }
  // The binary's temporary directories go below the test's own.
  std::vector<std::string> userEnv() { return testsupport::StandinUserEnv(server, home, {"TMPDIR=" + scratch.path()}); }
  RunOutput vestak(const std::vector<std::string>& args) { return testsupport::RunBinary(args, userEnv(), repo.path()); }
  // Lists new files one by one instead of folding them into their directory. What lies under .git
  // is not shown, so import transactions have to be checked separately through Transactions().
  std::string status() {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all"}).out;
  }

  std::unique_ptr<testsupport::TrustingGit> trust;
  // Declared after trust and therefore destroyed before it, as members go in reverse order.
  testsupport::ScopedEnv env;
  testsupport::TempDir home, repo, scratch;
};

// A file that is missing or cannot be opened gives an empty string, the same as an empty file. The
// /proc helpers below count on this when a process ends between listing and reading.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string WikiStorage(const testsupport::TempDir& repo) { return repo.Join(".git/vestak/wiki-imports"); }

// Gives full paths, and an empty list when no import has made the storage directory yet. Other
// entries there, such as the lock file, are passed over. The order is whatever the directory
// listing gives, so it says nothing about which transaction is newer.
std::vector<std::string> Transactions(const testsupport::TempDir& repo) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(WikiStorage(repo))) return out;
  for (const auto& e : std::filesystem::directory_iterator(WikiStorage(repo))) {
    if (e.path().filename().string().rfind("import-", 0) == 0) out.push_back(e.path().string());
  }
  return out;
}

// The preview goes first, so that its promises can be held against an untouched project: no change
// in status() and no transaction under .git. Only then does alter make the import the preview
// announced.
TEST_F(WikiTest, ALiveWikiIsPreviewedThenImportedWithItsBaseline) {
  auto head = server.wiki_git().Commit("octo", "hello", {{"Home.md", "# Home from GitHub\n"}, {"Guide.md", "guide\n"}});
  ASSERT_TRUE(head.ok());
  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 0) << baste.err;
  EXPECT_THAT(baste.out, HasSubstr("wiki/Guide.md: would import"));
  EXPECT_THAT(baste.out, HasSubstr("wiki/.vestak-wiki-base: would import"));
  EXPECT_THAT(baste.out, HasSubstr("Review the wiki import preview. vestak alter imports the wiki automatically."));
  // The imported Home.md will stand before the starter page's turn.
  EXPECT_THAT(baste.out, Not(HasSubstr("wiki/Home.md: would copy")));
  // The wiki has no _Sidebar.md, so the starter page is still due, unlike Home.md, which the
  // import supplies.
  EXPECT_THAT(baste.out, HasSubstr("wiki/_Sidebar.md: would copy"));
  EXPECT_EQ(status(), "");
  EXPECT_TRUE(Transactions(repo).empty());

  // The switch belongs to alter alone, where it changes nothing.
  RunOutput adopt = vestak({"baste", "--adopt-wiki"});
  EXPECT_EQ(adopt.status, 80);
  EXPECT_THAT(adopt.err, HasSubstr("unknown flag --adopt-wiki"));

  RunOutput alter = vestak({"alter", "--adopt-wiki"});
  ASSERT_EQ(alter.status, 0) << alter.out << alter.err;
  EXPECT_EQ(repo.ReadFile("wiki/Home.md"), "# Home from GitHub\n");
  EXPECT_EQ(repo.ReadFile("wiki/Guide.md"), "guide\n");
  EXPECT_EQ(repo.ReadFile("wiki/.vestak-wiki-base"), *head + "\n");
  EXPECT_THAT(alter.out, HasSubstr("wiki/Guide.md: import"));
  auto tx = Transactions(repo);
  // Fatal, because tx[0] is read just below.
  ASSERT_EQ(tx.size(), 1u);
  EXPECT_THAT(alter.out, HasSubstr("Wiki adoption completed. Backups remain at"));
  EXPECT_THAT(alter.out, HasSubstr(std::filesystem::path(tx[0]).filename().string()));
  // The starter pages fill only what the wiki lacked; the workflow is written.
  EXPECT_TRUE(repo.Exists("wiki/_Sidebar.md"));
  EXPECT_TRUE(repo.Exists(".github/workflows/vestak-wiki.yml"));

  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  // The baseline now names the wiki's current head, so a second run has nothing to fetch into
  // wiki/. The transaction count staying at one shows the same from the storage side.
  EXPECT_THAT(again.out, Not(HasSubstr("import")));
  EXPECT_EQ(Transactions(repo).size(), 1u);
}

// The recovery checks and the import of one run all need the project's
// Git directory; git is asked for it once a run.
TEST_F(WikiTest, ARunAsksGitForTheProjectsGitDirectoryOnce) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "# Home\n"}, {"Guide.md", "guide\n"}}).ok());
  testsupport::TempDir logging;
  const std::string log = logging.Join("git.log");
  testsupport::WriteScript(logging.path(), "git",
                           "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" + log + "'\nexec '" + trust->dir() + "/git' \"$@\"\n");
  env.Set("PATH", (logging.path() + ":" + trust->Path()).c_str());
  // Counts the matching calls since the last time it was asked: the log is removed after reading,
  // so each number covers one run. A log that does not exist counts as zero.
  auto asked = [&] {
    std::string lines = std::filesystem::exists(log) ? slurp(log) : "";
    std::filesystem::remove(log);
    size_t n = 0;
    for (size_t at = lines.find("rev-parse --absolute-git-dir --show-toplevel"); at != std::string::npos;
         at = lines.find("rev-parse --absolute-git-dir --show-toplevel", at + 1)) {
      n++;
    }
    return n;
  };
  RunOutput alter = vestak({"alter"});
  ASSERT_EQ(alter.status, 0) << alter.out << alter.err;
  ASSERT_THAT(alter.out, HasSubstr("wiki/Guide.md: import"));
  EXPECT_EQ(asked(), 1u) << "the import run";
  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(asked(), 1u) << "the run after it";
}

// Two wiki commits with an import between them. Home.md differs between the commits, Guide.md is
// the same in both and New.md is only in the second, which gives one replacement, one silent page
// and one plain import.
TEST_F(WikiTest, AWikiChangedOutsideIsImportedAgainWithBackups) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "v1\n"}, {"Guide.md", "guide\n"}}).ok());
  ASSERT_EQ(vestak({"alter"}).status, 0);
  // Takes the imported pages into the history, so that the empty status() after the preview speaks
  // of the preview alone.
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "import the wiki"));
  auto moved = server.wiki_git().Commit("octo", "hello", {{"Home.md", "v2, edited on the web\n"}, {"Guide.md", "guide\n"}, {"New.md", "new\n"}});
  ASSERT_TRUE(moved.ok());

  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 0) << baste.err;
  EXPECT_THAT(baste.out, HasSubstr("wiki/Home.md: would replace with backup"));
  EXPECT_THAT(baste.out, HasSubstr("wiki/New.md: would import"));
  EXPECT_THAT(baste.out, Not(HasSubstr("wiki/Guide.md")));
  EXPECT_EQ(status(), "");

  RunOutput alter = vestak({"alter"});
  ASSERT_EQ(alter.status, 0) << alter.out << alter.err;
  EXPECT_EQ(repo.ReadFile("wiki/Home.md"), "v2, edited on the web\n");
  EXPECT_EQ(repo.ReadFile("wiki/.vestak-wiki-base"), *moved + "\n");
  EXPECT_THAT(alter.out, HasSubstr("wiki/Home.md: replace with backup"));
  EXPECT_THAT(alter.out, HasSubstr("Wiki adoption completed. Backups remain at"));
  auto tx = Transactions(repo);
  ASSERT_EQ(tx.size(), 2u);
  // The backup of the replaced page lies in the newer transaction.
  bool found = false;
  // Both transactions are searched, since their order is unknown. Each must have a backup
  // directory, even the first import's: the listing throws when the directory is missing, and that
  // fails the test.
  for (const auto& t : tx) {
    for (const auto& e : std::filesystem::directory_iterator(t + "/backup")) {
      found = found || slurp(e.path().string()) == "v1\n";
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(WikiTest, AWikiOffOnGitHubIsSwitchedOnByAlterOnly) {
  ASSERT_FALSE(server.Seed({{"repository", {{"has_wiki", false}}}}));
  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 0) << baste.err;
  EXPECT_THAT(baste.out, HasSubstr("The wiki is off. vestak alter will turn it on."));
  // The request log, not the printed text, is the proof that the preview left the remote setting
  // as it was.
  EXPECT_TRUE(server.Requests("PATCH", "/repos/octo/hello").empty());
  EXPECT_EQ(status(), "");

  RunOutput alter = vestak({"alter"});
  ASSERT_EQ(alter.status, 0) << alter.out << alter.err;
  EXPECT_EQ(server.ModelJSON()["repository"]["has_wiki"], true);
  auto patches = server.Requests("PATCH", "/repos/octo/hello");
  // More than one PATCH is allowed, as the run may bring other settings into line at the same
  // address. Only the first is pinned down: it must carry has_wiki and nothing else.
  ASSERT_GE(patches.size(), 1u);
  EXPECT_EQ(patches[0].body, R"({"has_wiki":true})");
  EXPECT_THAT(alter.out, HasSubstr("repository.has_wiki: set = true"));
  EXPECT_THAT(alter.err, HasSubstr("set: repository.has_wiki = true"));
  // No page was ever saved: the empty-wiki steps, and the run goes on.
  EXPECT_THAT(alter.out, HasSubstr("The wiki has no pages. GitHub creates the wiki repository when you save the"));
  for (const char* page : {"wiki/Home.md", "wiki/_Sidebar.md", "wiki/_Footer.md", ".github/workflows/vestak-wiki.yml"}) {
    EXPECT_TRUE(repo.Exists(page)) << page;
  }
  EXPECT_THAT(repo.ReadFile(".github/workflows/vestak-wiki.yml"), ::testing::StartsWith("# Managed by Vestak: wiki\n"));

  // With the starter files committed and the request log cleared, whatever shows up after the next
  // run is that run's own doing.
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "wiki files"));
  server.ClearLog();
  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(server.Requests("PATCH", "/repos/octo/hello").empty());
  EXPECT_EQ(status(), "");
}

// The cases share one repository, which works because each refused run must leave it as it was. A
// run that wrote something would fail its own case through status().
TEST_F(WikiTest, AnUnreachableWikiIsRefusedByBasteAsByAlterAndTouchesNothing) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "x\n"}}).ok());
  struct Case {
    int status;
    std::string guidance;
  };
  const Case cases[] = {
      {403, "GitHub denied access to the wiki. Other changes will wait until it is ready."},
      {500, "Vestak could not read the wiki. Other changes will wait until it is ready."},
      {503, "Vestak could not read the wiki. Other changes will wait until it is ready."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server.wiki_git().SetFailure(c.status);
    RunOutput baste = vestak({"--format", "plain", "baste"});
    RunOutput alter = vestak({"--format", "plain", "alter"});
    EXPECT_EQ(alter.status, 1);
    EXPECT_THAT(alter.err, HasSubstr("vestak: error: wiki is not ready"));
    EXPECT_THAT(alter.err, HasSubstr(c.guidance));
    // The preview gives the same refusal and promises no starter page.
    EXPECT_EQ(baste.status, alter.status);
    // The whole error output is compared, so a preview that worded the refusal differently, or
    // added a line, would fail even though the guidance is there.
    EXPECT_EQ(baste.err, alter.err);
    EXPECT_THAT(baste.out, Not(HasSubstr("would copy")));
    EXPECT_FALSE(repo.Exists("wiki"));
    EXPECT_EQ(status(), "");
  }
}

// First the test itself holds the lock, which makes the refusal certain. Then two real runs race,
// where the outcome depends on timing and only the end state can be fixed.
TEST_F(WikiTest, ASecondImportRefusesWhileTheLockIsHeldAndNoPageIsWrittenTwice) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "home\n"}, {"Guide.md", "guide\n"}}).ok());
  std::filesystem::create_directories(WikiStorage(repo));
  // create_directories leaves the modes to the umask, so both directories are narrowed to the
  // owner by hand, as private storage.
  std::filesystem::permissions(repo.Join(".git/vestak"), std::filesystem::perms::owner_all);
  std::filesystem::permissions(WikiStorage(repo), std::filesystem::perms::owner_all);
  int fd = ::open((WikiStorage(repo) + "/lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // A flock belongs to the open file description, so the binary, which opens the lock file for
  // itself, meets a conflict. Closing fd after the run lets go of it before the race begins.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  RunOutput held = vestak({"alter"});
  EXPECT_EQ(held.status, 1);
  EXPECT_THAT(held.err, HasSubstr("vestak: error: another wiki import is active: wiki import lock is held"));
  EXPECT_FALSE(repo.Exists("wiki"));
  ::close(fd);

  // Two runs at once: one imports, the other waits for nothing and either
  // refuses on the lock, finds the wiki imported, or meets the first run's
  // starter page half-published (written after the import, outside its
  // lock) and stops before touching wiki/.
  RunOutput first, second;
  // Each thread writes to its own RunOutput, and both are joined before either result is read.
  std::thread a([&] { first = vestak({"alter"}); });
  std::thread b([&] { second = vestak({"alter"}); });
  a.join();
  b.join();
  for (const RunOutput* r : {&first, &second}) {
    if (r->status == 0) continue;
    EXPECT_THAT(r->err, AnyOf(HasSubstr("another wiki import is active"),
                              ContainsRegex("wiki source \"wiki/\\.vestak-wiki-tmp-[A-Z2-7]+\" is reserved recovery data")))
        << r->err;
  }
  // Both runs may succeed, when the second finds the wiki already imported, but they may not both
  // refuse. The single transaction counted next is what shows that the pages were imported once.
  EXPECT_TRUE(first.status == 0 || second.status == 0);
  EXPECT_EQ(Transactions(repo).size(), 1u);
  EXPECT_EQ(repo.ReadFile("wiki/Guide.md"), "guide\n");
}

// Leaves a half-done import behind, then swaps its journal for altered ones in turn. Each must be
// refused with its own message and no page changed, after which the untouched journal must still
// finish the job.
TEST_F(WikiTest, AnEditedOrTruncatedJournalIsRefusedAndNothingIsRestoredFromIt) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "home\n"}, {"Guide.md", "guide\n"}, {"Zeta.md", "z\n"}}).ok());
  // Kill the import after its second page: a pending transaction.
  RunOutput killed = testsupport::RunCommand({"strace", "-o", "/dev/null", "-e", "trace=linkat", "-e",
                                              "inject=linkat:signal=SIGKILL:when=8", testsupport::VestakBinary(), "alter"},
                                             userEnv(), repo.path());
  // 137 is 128 + 9, the status for an end by SIGKILL. Status 0 would mean that the import made
  // fewer than eight linkat calls and was not interrupted.
  ASSERT_EQ(killed.status, 137) << killed.err;
  auto tx = Transactions(repo);
  ASSERT_EQ(tx.size(), 1u);
  const std::string journal = tx[0] + "/journal.json";
  const std::string good = slurp(journal);
  // Makes sure that the kill fell inside the import. With a completed journal there would be
  // nothing to recover, and the refusals below would show nothing.
  ASSERT_THAT(good, HasSubstr("\"Complete\":false"));
  // Joins the pages into one string for comparison. A missing page is written as "-", for example
  // "wiki/Zeta.md=-;", so that it differs from an empty one.
  auto pages = [&] {
    std::string all;
    for (const char* p : {"wiki/Home.md", "wiki/Guide.md", "wiki/Zeta.md", "wiki/.vestak-wiki-base"}) {
      all += std::string(p) + "=" + (repo.Exists(p) ? repo.ReadFile(p) : "-") + ";";
    }
    return all;
  };
  const std::string before = pages();

  std::string outside = good;
  // 13 is the length of "wiki/Guide.md". The new path climbs out of the project, while the rest of
  // the journal stays well formed, so it is the path check that has to refuse it.
  outside.replace(outside.find("wiki/Guide.md"), 13, "wiki/../../../x.md");
  std::string elsewhere = good;
  // Only the first mention of the project's path is changed, which leaves a readable journal that
  // claims to belong to another place.
  elsewhere.replace(elsewhere.find(repo.path()), repo.path().size(), "/tmp");
  // Pairs of journal text and expected message. The message for the halved journal stops after the
  // colon, leaving the wording of the parse error open.
  const std::pair<std::string, std::string> hostile[] = {
      {outside, "wiki recovery state needs review at \"" + tx[0] + "\": wiki file \"../../../x.md\" has an unsafe or "
                "reserved path"},
      {good.substr(0, good.size() / 2), "wiki recovery state needs review at \"" + tx[0] + "\": "},
      {elsewhere, "wiki recovery identity mismatch at \"" + tx[0] + "\""},
  };
  for (const auto& [text, message] : hostile) {
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before the binary starts.
    std::ofstream(journal, std::ios::trunc) << text;
    RunOutput r = vestak({"alter"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.err, HasSubstr(message));
    EXPECT_EQ(pages(), before);
    EXPECT_FALSE(std::filesystem::exists(repo.path() + "/../x.md"));
  }

  // Put back, the journal resumes the import.
  std::ofstream(journal, std::ios::trunc) << good;
  RunOutput resumed = vestak({"alter"});
  ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  EXPECT_EQ(repo.ReadFile("wiki/Zeta.md"), "z\n");
}

TEST_F(WikiTest, DeclaredOffTheOwnedWorkflowIsRemovedAndNothingRemoteIsRead) {
  // The first "true" in the configuration is the value of has_wiki, and 4 is its length. find and
  // replace work on two separate strings with equal text, so the position fits both.
  repo.WriteFile(".vestak.yml", std::string(kWikiConfig).replace(std::string(kWikiConfig).find("true"), 4, "false"));
  // Begins with the same marker line that alter writes into its own workflow, which is what lets
  // the run treat the file as one it may remove.
  repo.WriteFile(".github/workflows/vestak-wiki.yml", "# Managed by Vestak: wiki\nname: old\n");
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "publishing"));
  ASSERT_FALSE(server.Seed({{"repository", {{"has_wiki", false}}}}));
  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 0) << baste.err;
  EXPECT_THAT(baste.out, HasSubstr(".github/workflows/vestak-wiki.yml: would remove"));
  EXPECT_EQ(status(), "");
  RunOutput alter = vestak({"alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  EXPECT_FALSE(repo.Exists(".github/workflows/vestak-wiki.yml"));
  EXPECT_FALSE(repo.Exists("wiki"));
  // Counted over both runs: with the wiki declared off, neither the preview nor the change may
  // contact the wiki repository.
  EXPECT_EQ(server.wiki_git().Requests(), 0);
}

TEST_F(WikiTest, AKeptOwnedWorkflowThatIsNotYAMLNamesTheMode) {
  // The bracket opens a YAML list that is not closed, so the file carries the marker line and yet
  // cannot be parsed.
  repo.WriteFile(".github/workflows/vestak-wiki.yml", "# Managed by Vestak: wiki\nname: [unclosed\n");
  for (const char* alteration : {"never", "first-fit"}) {
    SCOPED_TRACE(alteration);
    // Starts from the constant in each round, so the second mode does not build on the first one's
    // edit. "always" occurs once, in the workflow's swatch, and 6 is its length.
    std::string config = kWikiConfig;
    config.replace(config.rfind("always"), 6, alteration);
    repo.WriteFile(".vestak.yml", config);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), std::string("keep the workflow: ") + alteration));
    for (const char* command : {"baste", "alter"}) {
      SCOPED_TRACE(command);
      RunOutput r = vestak({command});
      EXPECT_EQ(r.status, 1) << r.out;
      // The newline at the end pins the mode as the last word of the line, so a message that went
      // on after it would fail.
      EXPECT_THAT(r.err, HasSubstr("vestak: error: wiki workflow is incompatible with the default branch under mode " +
                                   std::string(alteration) + "\n"));
      EXPECT_EQ(status(), "");
    }
  }
}

// Both fields that tell a private repository are seeded, so they agree. The wiki is then skipped
// without a failure: both runs end with 0, the wiki repository gets no request and its workflow is
// not written.
TEST_F(WikiTest, APrivateRepositoryGetsOneSkipRow) {
  ASSERT_FALSE(server.Seed({{"repository", {{"private", true}, {"visibility", "private"}}}}));
  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 0) << baste.err;
  EXPECT_THAT(baste.out, HasSubstr("not available for private repositories"));
  RunOutput alter = vestak({"alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  EXPECT_EQ(server.wiki_git().Requests(), 0);
  EXPECT_FALSE(repo.Exists(".github/workflows/vestak-wiki.yml"));
}

// Adds the process of the /proc entry `dir` when it is no zombie and its
// environment holds `entry`.
void addIfItHolds(const std::filesystem::path& dir, const std::string& entry, std::vector<pid_t>& found) {
  const std::string name = dir.filename().string();
  // Process entries in /proc are named by digits alone; others, such as "self" or "meminfo", are
  // passed over. This also keeps std::stol below from being given something that is not a number.
  if (name.find_first_not_of("0123456789") != std::string::npos) return;
  std::string stat = slurp(dir.string() + "/stat");
  // The state letter stands two places after the bracket that closes the command name. The name
  // may hold brackets itself, so the last one counts: in "42 (a) b) Z 1" the search finds the one
  // before " Z". An empty text, from a process already gone, ends here too.
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') return;
  std::string environ = slurp(dir.string() + "/environ");
  // Entries are separated by NUL bytes and compared whole, so "TMPDIR=/t/a" matches neither
  // "TMPDIR=/t/ab" nor "MY_TMPDIR=/t/a". An environment this user may not read comes back empty
  // and matches nothing.
  for (size_t at = 0; at < environ.size();) {
    size_t end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    if (environ.compare(at, end - at, entry) == 0) found.push_back(static_cast<pid_t>(std::stol(name)));
    at = end + 1;
  }
}

// The processes, zombies left out, whose environment holds `entry`. A
// process that ends while /proc is listed can make the listing fail
// (ESRCH); it is then listed again.
std::vector<pid_t> ProcessesWithEnvironment(const std::string& entry) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Drops what a broken listing had gathered, so that a retry does not report a process twice.
    found.clear();
    ec.clear();
    // The error-code forms are used for opening and for stepping on, because the throwing ones
    // would end the test at the first process that vanished.
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
      addIfItHolds(it->path(), entry, found);
    }
    if (!ec) return found;
  }
  ADD_FAILURE() << "listing /proc: " << ec.message();
  return found;
}

// What a run started and left running, given a moment to go (a killed
// grandchild takes a little while to be gone); whatever is still there is
// ended, so that a failing test leaves nothing behind.
std::vector<pid_t> Survivors(const std::string& tmpdir) {
  // The scratch path belongs to one test, so the entry marks that test's runs and those of their
  // children that kept it in their environment.
  const std::string marker = "TMPDIR=" + tmpdir;
  std::vector<pid_t> left = ProcessesWithEnvironment(marker);
  // 40 rounds of 50 ms give about two seconds, and the wait ends as soon as nothing is left.
  for (int i = 0; i < 40 && !left.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = ProcessesWithEnvironment(marker);
  }
  for (pid_t pid : left) ::kill(pid, SIGKILL);
  // Still names the processes that were just ended, so a caller that expects none fails although
  // they are being cleared away.
  return left;
}

// A git that, cloning the wiki, writes the clone, notes its scratch
// directory (the home of the confined git) and whether that directory is
// locked, sends the run the signal named in $STOP_WITH and, unless that is
// KILL, goes on running in its place.
void WriteStoppingGit(const std::string& dir, const std::string& realGit, const std::string& record) {
  // The spaces around $* let "clone" match as a whole word wherever it stands in the arguments;
  // other commands go straight to the real git. Both paths are written into the script between
  // single quotes and so must not contain one, while $STOP_WITH is read when the script runs.
  testsupport::WriteScript(dir, "git",
                           "case \" $* \" in\n"
                           "  *\" clone \"*)\n"
                           "    '" + realGit + "' \"$@\" || exit $?\n"
                           "    printf '%s\\n' \"$HOME\" >'" + record + "/dir'\n"
                           "    if flock -n \"$HOME\" true; then echo free; else echo locked; fi >'" + record + "/lock'\n"
                           "    kill -\"$STOP_WITH\" \"$PPID\"\n"
                           "    [ \"$STOP_WITH\" = KILL ] && exit 0\n"
                           "    exec sleep 60\n"
                           "    ;;\n"
                           "esac\n"
                           "exec '" + realGit + "' \"$@\"\n");
}

// The wrapper turns into a sleep of 60 seconds after sending the signal. That is far longer than
// the two seconds Survivors waits, so a run that ended without stopping its git is caught here.
TEST_F(WikiTest, ASignalWhileGitRunsEndsItAndRemovesTheScratchDirectory) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "home\n"}, {"Guide.md", "guide\n"}}).ok());
  testsupport::TempDir wrapper, record;
  WriteStoppingGit(wrapper.path(), trust->dir() + "/git", record.path());
  // The wrapper calls the real git by its full path, so standing first on PATH does not make it
  // call itself.
  env.Set("PATH", (wrapper.path() + ":" + trust->Path()).c_str());
  const std::pair<const char*, int> signals[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
  for (const auto& [name, sig] : signals) {
    RunOutput r = testsupport::RunBinary(
        {"baste"}, testsupport::StandinUserEnv(server, home, {"TMPDIR=" + scratch.path(), std::string("STOP_WITH=") + name}),
        repo.path());
    // A run ended by a signal reports 128 plus its number: 143 for TERM, 130 for INT and 129 for
    // HUP.
    EXPECT_EQ(r.status, 128 + sig) << name << ": " << r.err;
    EXPECT_THAT(slurp(record.Join("dir")),
                MatchesRegex(std::filesystem::path(scratch.path()).string() + "/vestak-wiki-check-[A-Z2-7]{26}\n"))
        << name;
    EXPECT_EQ(slurp(record.Join("lock")), "locked\n") << name << ": the live run holds its directory";
    EXPECT_THAT(Survivors(scratch.path()), IsEmpty()) << name << ": the stopped git still runs";
    EXPECT_THAT(testsupport::EntriesWithPrefix(scratch.path(), "vestak-"), IsEmpty()) << name;
  }
}

TEST_F(WikiTest, TheScratchDirectoryOfAKilledRunIsRemovedByTheNextRun) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "home\n"}, {"Guide.md", "guide\n"}}).ok());
  testsupport::TempDir wrapper, record;
  WriteStoppingGit(wrapper.path(), trust->dir() + "/git", record.path());
  env.Set("PATH", (wrapper.path() + ":" + trust->Path()).c_str());
  RunOutput killed = testsupport::RunBinary(
      {"baste"}, testsupport::StandinUserEnv(server, home, {"TMPDIR=" + scratch.path(), "STOP_WITH=KILL"}),
      repo.path());
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.err;
  auto left = testsupport::EntriesWithPrefix(scratch.path(), "vestak-wiki-check-");
  ASSERT_EQ(left.size(), 1u) << "a SIGKILL leaves the directory";
  // The clone inside shows that the run was killed with real content in place, so the next run has
  // a filled directory to remove and not an empty one.
  EXPECT_TRUE(std::filesystem::exists(scratch.Join(left[0] + "/wiki.git/HEAD")));
  // Called for its effect, with the result dropped: it waits for processes of the killed run to go
  // and ends any that stay, so that they do not get in the way of the next run.
  Survivors(scratch.path());

  // Takes the wrapper off PATH again, or the next run's git would go through it too.
  env.Set("PATH", trust->Path().c_str());
  RunOutput next = vestak({"baste"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_THAT(testsupport::EntriesWithPrefix(scratch.path(), "vestak-"), IsEmpty());
}

// Sets out one directory that may be removed beside five entries that each miss one condition:
// locked, another user's, a plain file, a symbolic link, and a name of another shape. Only the
// first may go.
TEST_F(WikiTest, ARunRemovesOnlyAbandonedScratchDirectoriesOfItsOwn) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "home\n"}}).ok());
  const std::string prefix = "vestak-wiki-check-";
  const std::string abandoned = prefix + std::string(26, 'A');
  const std::string held = prefix + std::string(26, 'B');
  const std::string foreign = prefix + std::string(26, 'C');
  const std::string file = prefix + std::string(26, 'D');
  const std::string link = prefix + std::string(26, 'E');
  // Eight characters with small letters among them, where the run's own names have 26 from A-Z and
  // 2-7, so it must be left alone.
  const std::string shortName = prefix + "XXabcdef";
  for (const std::string& dir : {abandoned, held, foreign, shortName}) {
    std::filesystem::create_directories(scratch.Join(dir + "/wiki.git/objects"));
    scratch.WriteFile(dir + "/wiki.git/objects/blob", "x\n");
  }
  scratch.WriteFile(file, "a file of that name\n");
  testsupport::TempDir target;
  target.WriteFile("kept", "kept\n");
  // The link has a fitting name but leads to a directory elsewhere. The check on "kept" at the end
  // shows that removal did not reach through it.
  std::filesystem::create_directory_symlink(target.path(), scratch.Join(link));
  // A live run holds its directory locked.
  int lock = ::open(scratch.Join(held).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  // Another user's is not ours to remove (when this user may hand it over).
  const bool handedOver = ::chown(scratch.Join(foreign).c_str(), 65534, 65534) == 0;

  RunOutput r = vestak({"baste"});
  EXPECT_EQ(r.status, 0) << r.err;
  ::close(lock);
  std::set<std::string> expected = {held, file, link, shortName};
  // When the handover is not permitted, the directory still belongs to this user and looks like
  // any abandoned one, so it is expected to be gone.
  if (handedOver) expected.insert(foreign);
  auto left = testsupport::EntriesWithPrefix(scratch.path(), prefix);
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), expected);
  EXPECT_EQ(scratch.ReadFile(held + "/wiki.git/objects/blob"), "x\n");
  EXPECT_EQ(target.ReadFile("kept"), "kept\n");
}

// SIGTERM at each step of a run's wiki inspection that starts or reaps a
// child or makes or removes its scratch directory (strace injects it at the
// N-th call of the kind, as found in a run traced first).
TEST_F(WikiTest, ASignalAtEachStepOfTheWikiInspectionLeavesNoChildAndNoScratchDirectory) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "home\n"}, {"Guide.md", "guide\n"}}).ok());
  testsupport::TempDir logs;
  // flock is given only a descriptor, so its line can name the scratch directory only because
  // descriptors are decoded to paths.
  testsupport::Strace probe{.trace = "mkdirat,mkdir,flock,unlinkat,pidfd_open,wait4",
                            .log = logs.Join("probe.log"),
                            .follow = true,
                            .detachOnExec = true,
                            .decodeFds = true,
                            .quiet = true};
  RunOutput plain = testsupport::RunVestakTraced(probe, {"baste"}, userEnv(), repo.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<testsupport::TracedCall> steps;
  // True from the first unlinkat of a scratch directory until the next directory is made. A
  // removal of three entries thus adds one step and not three, and a second scratch directory's
  // removal is counted afresh.
  bool removing = false;
  for (const auto& c : testsupport::ReadTrace(probe.log)) {
    bool scratchCall = c.line.find("vestak-wiki-check-") != std::string::npos;
    // Of a directory's removal, its first step.
    if (c.name == "unlinkat") {
      if (scratchCall && !removing) steps.push_back(c);
      removing = removing || scratchCall;
      continue;
    }
    if (c.name == "mkdirat" || c.name == "mkdir") removing = false;
    // Calls that start or reap a child carry no path and are all kept; directory creations and
    // locks count only when they name the scratch directory.
    if (c.name == "pidfd_open" || c.name == "wait4" || scratchCall) {
      steps.push_back(c);
    }
  }
  ASSERT_GE(steps.size(), 5u) << "the clone's start and end, the directory's making and removal";
  for (const auto& step : steps) {
    SCOPED_TRACE(step.line);
    // Children are followed and let go at exec just as in the probe, so that the ordinal found
    // there points to the same call here. The preview writes nothing to the project, so one
    // repository serves all the steps.
    testsupport::Strace stop{.trace = step.name, .inject = testsupport::KillAt(step.name, "SIGTERM", step.ordinal),
                             .follow = true, .detachOnExec = true, .quiet = true};
    RunOutput r = testsupport::RunVestakTraced(stop, {"baste"}, userEnv(), repo.path());
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    // Children are looked for before the directory check, which gives a stopped one time to go and
    // ends any that remain before the next step is tried.
    EXPECT_THAT(Survivors(scratch.path()), IsEmpty());
    EXPECT_THAT(testsupport::EntriesWithPrefix(scratch.path(), "vestak-"), IsEmpty());
  }
}

}  // namespace
}  // namespace vestak
