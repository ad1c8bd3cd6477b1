// The wiki of a project, end to end: `vestak baste` and `vestak alter` as a
// user runs them, against the stand-in, whose wiki repositories are served
// by Git's smart-HTTP server and read through the real git.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "test/standin/fixture.hpp"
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
    if (HasFatalFailure()) return;
    trust = std::make_unique<testsupport::TrustingGit>(server.ca_file());
    env.Set("PATH", trust->Path().c_str());
    ASSERT_TRUE(testsupport::InitGitRepo(repo.path()));
    ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", server.remote_url()));
    repo.WriteFile(".vestak.yml", kWikiConfig);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
  }
  // The binary's temporary directories go below the test's own.
  std::vector<std::string> userEnv() { return testsupport::StandinUserEnv(server, home, {"TMPDIR=" + scratch.path()}); }
  RunOutput vestak(const std::vector<std::string>& args) { return testsupport::RunBinary(args, userEnv(), repo.path()); }
  std::string status() {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all"}).out;
  }

  std::unique_ptr<testsupport::TrustingGit> trust;
  testsupport::ScopedEnv env;
  testsupport::TempDir home, repo, scratch;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string WikiStorage(const testsupport::TempDir& repo) { return repo.Join(".git/vestak/wiki-imports"); }

std::vector<std::string> Transactions(const testsupport::TempDir& repo) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(WikiStorage(repo))) return out;
  for (const auto& e : std::filesystem::directory_iterator(WikiStorage(repo))) {
    if (e.path().filename().string().rfind("import-", 0) == 0) out.push_back(e.path().string());
  }
  return out;
}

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
  ASSERT_EQ(tx.size(), 1u);
  EXPECT_THAT(alter.out, HasSubstr("Wiki adoption completed. Backups remain at"));
  EXPECT_THAT(alter.out, HasSubstr(std::filesystem::path(tx[0]).filename().string()));
  // The starter pages fill only what the wiki lacked; the workflow is written.
  EXPECT_TRUE(repo.Exists("wiki/_Sidebar.md"));
  EXPECT_TRUE(repo.Exists(".github/workflows/vestak-wiki.yml"));

  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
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

TEST_F(WikiTest, AWikiChangedOutsideIsImportedAgainWithBackups) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "v1\n"}, {"Guide.md", "guide\n"}}).ok());
  ASSERT_EQ(vestak({"alter"}).status, 0);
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
  EXPECT_TRUE(server.Requests("PATCH", "/repos/octo/hello").empty());
  EXPECT_EQ(status(), "");

  RunOutput alter = vestak({"alter"});
  ASSERT_EQ(alter.status, 0) << alter.out << alter.err;
  EXPECT_EQ(server.ModelJSON()["repository"]["has_wiki"], true);
  auto patches = server.Requests("PATCH", "/repos/octo/hello");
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

  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "wiki files"));
  server.ClearLog();
  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(server.Requests("PATCH", "/repos/octo/hello").empty());
  EXPECT_EQ(status(), "");
}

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
    EXPECT_EQ(baste.err, alter.err);
    EXPECT_THAT(baste.out, Not(HasSubstr("would copy")));
    EXPECT_FALSE(repo.Exists("wiki"));
    EXPECT_EQ(status(), "");
  }
}

TEST_F(WikiTest, ASecondImportRefusesWhileTheLockIsHeldAndNoPageIsWrittenTwice) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "home\n"}, {"Guide.md", "guide\n"}}).ok());
  std::filesystem::create_directories(WikiStorage(repo));
  std::filesystem::permissions(repo.Join(".git/vestak"), std::filesystem::perms::owner_all);
  std::filesystem::permissions(WikiStorage(repo), std::filesystem::perms::owner_all);
  int fd = ::open((WikiStorage(repo) + "/lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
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
  EXPECT_TRUE(first.status == 0 || second.status == 0);
  EXPECT_EQ(Transactions(repo).size(), 1u);
  EXPECT_EQ(repo.ReadFile("wiki/Guide.md"), "guide\n");
}

TEST_F(WikiTest, AnEditedOrTruncatedJournalIsRefusedAndNothingIsRestoredFromIt) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "home\n"}, {"Guide.md", "guide\n"}, {"Zeta.md", "z\n"}}).ok());
  // Kill the import after its second page: a pending transaction.
  RunOutput killed = testsupport::RunCommand({"strace", "-o", "/dev/null", "-e", "trace=linkat", "-e",
                                              "inject=linkat:signal=SIGKILL:when=8", testsupport::VestakBinary(), "alter"},
                                             userEnv(), repo.path());
  ASSERT_EQ(killed.status, 137) << killed.err;
  auto tx = Transactions(repo);
  ASSERT_EQ(tx.size(), 1u);
  const std::string journal = tx[0] + "/journal.json";
  const std::string good = slurp(journal);
  ASSERT_THAT(good, HasSubstr("\"Complete\":false"));
  auto pages = [&] {
    std::string all;
    for (const char* p : {"wiki/Home.md", "wiki/Guide.md", "wiki/Zeta.md", "wiki/.vestak-wiki-base"}) {
      all += std::string(p) + "=" + (repo.Exists(p) ? repo.ReadFile(p) : "-") + ";";
    }
    return all;
  };
  const std::string before = pages();

  std::string outside = good;
  outside.replace(outside.find("wiki/Guide.md"), 13, "wiki/../../../x.md");
  std::string elsewhere = good;
  elsewhere.replace(elsewhere.find(repo.path()), repo.path().size(), "/tmp");
  const std::pair<std::string, std::string> hostile[] = {
      {outside, "wiki recovery state needs review at \"" + tx[0] + "\": wiki file \"../../../x.md\" has an unsafe or "
                "reserved path"},
      {good.substr(0, good.size() / 2), "wiki recovery state needs review at \"" + tx[0] + "\": "},
      {elsewhere, "wiki recovery identity mismatch at \"" + tx[0] + "\""},
  };
  for (const auto& [text, message] : hostile) {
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
  repo.WriteFile(".vestak.yml", std::string(kWikiConfig).replace(std::string(kWikiConfig).find("true"), 4, "false"));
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
  EXPECT_EQ(server.wiki_git().Requests(), 0);
}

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

}  // namespace
}  // namespace vestak
