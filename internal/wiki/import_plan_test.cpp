/*
 * Exercises the import planner and its helpers, from pure text functions up to real repositories.
 * The conflict tests pass strings straight to the classifiers. The plan tests build a wiki
 * directory in a temporary repository, call planWikiImport and compare the plan or the exact error
 * text. The Git metadata tests use real repositories too, and replace the runner where git's
 * answer has to be forced. Nothing here performs an import, so the plans are inspected but not
 * carried out.
 */
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/platform/git_runner.hpp"
#include "internal/wiki/git_metadata.hpp"
#include "internal/wiki/import.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::wiki {
namespace {

using testsupport::TempDir;

// Each row pairs a text with the expected verdict. The fence rows differ in whether the closing
// line really closes: trailing blanks are allowed, a shorter run is not.
TEST(WikiConflicts, FindsUnresolvedMarkersOutsideClosedFences) {
  const std::string conflict = "<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> branch\n";
  struct Case {
    std::string content;
    bool conflict;
  };
  // The row with a NUL passes an explicit length, because a plain C string would end at that byte.
  // The text would then lack its closing marker and give false for the wrong reason.
  const Case cases[] = {
      {conflict, true},
      {"<<<<<<<\r\na\r\n=======\r\nb\r\n>>>>>>>\r\n", true},
      {"text\n" + conflict + "more\n", true},
      {"```\n" + conflict + "```\n", false},
      {"~~~~ yaml\n" + conflict + "~~~~   \n", false},
      {"```\n" + conflict, true},  // a fence that never closes
      {"````\n" + conflict + "```\n", true},  // three do not close four
      {"``` go\n" + conflict + "```  \t\n", false},
      {"<<<<<<<<\na\n=======\nb\n>>>>>>>\n", false},  // eight signs
      {"  <<<<<<< x\na\n=======\nb\n>>>>>>> y\n", false},
      {"=======\nb\n>>>>>>> y\n", false},
      {std::string("<<<<<<<\na\n=======\n\0b\n>>>>>>>\n", 30), false},
      {"<<<<<<<\na\n>>>>>>>\n", false},
      {"    ```\n" + conflict, true},  // four blanks open no fence
  };
  for (const auto& c : cases) EXPECT_EQ(unresolvedWikiConflict(c.content), c.conflict) << c.content;
}

// Checks single transitions that the table above reaches only through whole texts: a closing
// marker without a separator falls back to 0, and state 3 survives any line.
TEST(WikiConflicts, FenceAndStateClassifiers) {
  auto f = wikiMarkdownFence("   ~~~x");
  EXPECT_EQ(f.ch, '~');
  EXPECT_EQ(f.run, 3u);
  EXPECT_EQ(f.rest, "x");
  EXPECT_EQ(wikiMarkdownFence("    ```").ch, 0);
  EXPECT_EQ(wikiConflictState(">>>>>>> x", 1), 0);
  EXPECT_EQ(wikiConflictState("anything", 3), 3);
  EXPECT_EQ(wikiConflictState("=======", 0), 0);
}

// Every test starts from its own repository with one commit and no wiki directory, so it creates
// just the local state it needs. A failed ASSERT in SetUp keeps the test body from running.
class WikiPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
    project.WriteFile("README.md", "x\n");
    ASSERT_TRUE(testsupport::CommitAll(project.path(), "start"));
  }
  // Forty characters have the shape of a full commit hash; the same string is expected again as
  // the baseline's content.
  WikiSnapshot Snapshot(std::vector<WikiFile> files) { return {std::string(40, 'a'), std::move(files), Error()}; }

  TempDir project;
};

// Byte order puts "Alpha.md" before "beta.md" because 'A' is 65 and 'b' is 98. The baseline begins
// with '.', which is 46, and would come first if it were sorted with the pages.
TEST_F(WikiPlanTest, FilesInByteOrderWithTheBaselineLast) {
  project.WriteFile("wiki/beta.md", "old\n");
  auto plan = planWikiImport(project.path(), "https://h/o/r.wiki.git",
                             Snapshot({{"beta.md", 0644, "new\n"}, {"Alpha.md", 0755, "a\n"}, {"d/x.md", 0644, "x"}}));
  ASSERT_TRUE(plan.ok()) << plan.error().Message();
  std::vector<std::string> paths;
  for (const auto& f : plan->Files) paths.push_back(f.Path);
  EXPECT_THAT(paths, ::testing::ElementsAre("wiki/Alpha.md", "wiki/beta.md", "wiki/d/x.md", "wiki/.vestak-wiki-base"));
  EXPECT_FALSE(plan->Files[0].Before.Exists);
  EXPECT_EQ(plan->Files[0].Before, wikiFileState{});
  EXPECT_EQ(plan->Files[0].After.Mode, 0755u);
  EXPECT_TRUE(plan->Files[1].Before.Exists);
  // Index 1 is beta.md, the one page that existed. Its old text must sit at the same index as its
  // entry in Files.
  EXPECT_EQ(plan->backup[1], "old\n");
  EXPECT_EQ(plan->source[3], std::string(40, 'a') + "\n");
  EXPECT_EQ(plan->Files[3].After, wikiState(std::string(40, 'a') + "\n", 0644));
  // The missing directory and the missing page have no identity.
  EXPECT_FALSE(plan->identities.at("wiki/d"));
  EXPECT_FALSE(plan->identities.at("wiki/d/x.md"));
  // The wiki directory exists because writing beta.md created it, so it has an identity along with
  // the root.
  EXPECT_TRUE(plan->identities.at("wiki"));
  EXPECT_TRUE(plan->identities.at("."));
  EXPECT_TRUE(plan->location.empty());
}

// Each row prepares one local state and one snapshot, and pins the full message. The text also
// shows which check refused, since errors from the tree walk carry the "checking wiki source: "
// prefix and later ones do not.
TEST_F(WikiPlanTest, RefusesUnsafeDestinationsConflictsAndUnsafeLocalFiles) {
  struct Case {
    std::function<void()> setup;
    std::vector<WikiFile> files;
    std::string message;
  };
  // One byte over the limit, so the file is refused on its inspected size before any of it is
  // read.
  const std::string big(kImportFileLimit + 1, 'x');
  // A directory at Home.md is stopped by the starter page rule, while one at Page.md passes the
  // walk and fails when it is read as a destination. Mine.md is absent from the snapshot, so its
  // markers are found by the local check.
  const Case cases[] = {
      {[&] { std::filesystem::create_directories(project.Join("wiki/Home.md")); }, {{"Home.md", 0644, "x"}},
       "checking wiki source: wiki starter destination \"wiki/Home.md\" is a directory"},
      {[&] { std::filesystem::create_directories(project.Join("wiki/Page.md")); }, {{"Page.md", 0644, "x"}},
       "unsafe wiki import file \"wiki/Page.md\""},
      {[&] { project.WriteFile("wiki/Big.md", big); }, {{"Big.md", 0644, "x"}}, "unsafe wiki import file \"wiki/Big.md\""},
      {[] {}, {{"Home.md", 0644, "<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n"}},
       "wiki file \"wiki/Home.md\" contains unresolved conflict markers"},
      {[&] { project.WriteFile("wiki/Mine.md", "<<<<<<<\nx\n=======\ny\n>>>>>>>\n"); }, {{"Home.md", 0644, "x"}},
       "local wiki file \"wiki/Mine.md\" contains unresolved conflict markers"},
      {[&] { project.WriteFile("wiki/home.MD", "x"); }, {{"Home.md", 0644, "x"}},
       "wiki path \"home.MD\" collides with \"Home.md\" on another platform"},
      {[&] { project.WriteFile("wiki/.vestak-wiki-tmp-X", "x"); }, {{"Home.md", 0644, "x"}},
       "checking wiki source: wiki source \"wiki/.vestak-wiki-tmp-X\" is reserved recovery data; retain it for review "
       "before retrying"},
      {[&] { project.WriteFile("wiki/Page.md.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", "x"); }, {{"Home.md", 0644, "x"}},
       "checking wiki source: wiki source \"wiki/Page.md.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ\" is reserved recovery data; "
       "retain it for review before retrying"},
      {[&] { std::filesystem::create_directory_symlink("/tmp", project.Join("wiki/link")); }, {{"Home.md", 0644, "x"}},
       "checking wiki source: wiki source \"wiki/link\" must not contain symlinks or git metadata"},
  };
  for (const auto& c : cases) {
    // Starting from an empty wiki keeps one row's leftovers from causing the next row's error. The
    // directory must exist before setup runs, because the symlink row creates its link inside it.
    std::filesystem::remove_all(project.Join("wiki"));
    std::filesystem::create_directories(project.Join("wiki"));
    c.setup();
    auto plan = planWikiImport(project.path(), "r", Snapshot(c.files));
    ASSERT_FALSE(plan.ok()) << c.message;
    EXPECT_EQ(plan.error().Message(), c.message);
  }
  // A file of exactly the limit is accepted; the baseline is never a local-only file.
  std::filesystem::remove_all(project.Join("wiki"));
  project.WriteFile("wiki/Big.md", std::string(kImportFileLimit, 'x'));
  // The same markers in Mine.md stopped the plan above; here they pass because the local check
  // skips the baseline path.
  project.WriteFile("wiki/.vestak-wiki-base", "<<<<<<<\nx\n=======\ny\n>>>>>>>\n");
  EXPECT_TRUE(planWikiImport(project.path(), "r", Snapshot({{"Big.md", 0644, "x"}})).ok());
}

// The link leads to a real directory, so a check that followed it would accept it. The message has
// no prefix because this refusal is returned before the walk begins.
TEST_F(WikiPlanTest, AWikiThatIsALinkIsNoSource) {
  std::filesystem::create_directories(project.Join("elsewhere"));
  std::filesystem::create_directory_symlink(project.Join("elsewhere"), project.Join("wiki"));
  auto root = platform::RootFS::Open(project.path());
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(checkWikiSource(*root).Message(), "wiki source must be a directory, not a file or symlink");
}

// A subdirectory belongs to the same repository but is refused, so the caller has to pass the root
// itself. The expected path is made canonical because the temporary directory may itself be
// reached through a symlink.
TEST(WikiGitMetadata, FindsTheGitDirectoryOnlyAtTheWorktreeRoot) {
  TempDir project;
  ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
  auto dir = wikiGitDirectory(project.path());
  ASSERT_TRUE(dir.ok()) << dir.error().Message();
  EXPECT_EQ(dir->gitDir, std::filesystem::canonical(project.Join(".git")).string());
  std::filesystem::create_directories(project.Join("sub"));
  EXPECT_EQ(wikiGitDirectory(project.Join("sub")).error().Message(), "wiki adoption requires the Git worktree root");

}

// What git names is checked before the recovery storage is placed there.
TEST(WikiGitMetadata, AnUnusableGitDirectoryKeepsTheWikisOwnMessages) {
  TempDir project, elsewhere;
  ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
  const std::string root = std::filesystem::canonical(project.path()).string();
  // The link resolves to the genuine Git directory, so the refusal comes from the link in the path
  // and not from a missing target.
  std::filesystem::create_directory_symlink(root + "/.git", elsewhere.Join("link.git"));
  const std::string link = std::filesystem::canonical(elsewhere.path()).string() + "/link.git";
  struct Case {
    std::string out;
    int exit;
    std::string want;
  };
  // The fake output has two lines, the Git directory and then the worktree root. The rows vary one
  // thing each: a linked directory, a relative one, a root that is not the project, and a failing
  // command.
  const std::vector<Case> cases = {
      {link + "\n" + root + "\n", 0, "wiki Git metadata path contains a symlink"},
      {".git\n" + root + "\n", 0, "wiki adoption requires the Git worktree root"},
      {root + "/.git\n" + root + "/sub\n", 0, "wiki adoption requires the Git worktree root"},
      {"", 128, "locating private wiki recovery storage: "},
  };
  for (const Case& c : cases) {
    // The fake is a local of the loop body, so each row installs its own and drops it before the
    // next.
    platform::ScopedGitRunner fakeRunner([&](const platform::GitInvocation&) -> Result<platform::ProcessResult> {
      platform::ProcessResult r;
      r.exitCode = c.exit;
      r.out = c.out;
      return r;
    });
    auto dir = wikiGitDirectory(project.path());
    ASSERT_FALSE(dir.ok()) << c.out;
    if (c.exit == 0) {
      EXPECT_EQ(dir.error().Message(), c.want) << c.out;
    } else {
      // For a failed command only the start of the message is pinned, but git's exit code must
      // come through unchanged.
      EXPECT_THAT(dir.error().Message(), ::testing::StartsWith(c.want));
      EXPECT_EQ(dir.error().ExitCode(), c.exit);
    }
  }
}

TEST(WikiGitMetadata, UnmergedEntriesBelowWikiStopTheImport) {
  TempDir project;
  EXPECT_FALSE(checkWikiUnmergedIndex(project.path()));  // no .git: nothing to check
  ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
  project.WriteFile("wiki/Home.md", "base\n");
  ASSERT_TRUE(testsupport::CommitAll(project.path(), "base"));
  // Both branches rewrite the same line of Home.md from a common base, so the later merge cannot
  // settle it.
  testsupport::RunGit(project.path(), {"checkout", "-q", "-b", "other"});
  project.WriteFile("wiki/Home.md", "other\n");
  ASSERT_TRUE(testsupport::CommitAll(project.path(), "other"));
  testsupport::RunGit(project.path(), {"checkout", "-q", "main"});
  project.WriteFile("wiki/Home.md", "main\n");
  ASSERT_TRUE(testsupport::CommitAll(project.path(), "main"));
  // Branches that merely differ leave no unmerged entries; a false Error means success.
  EXPECT_FALSE(checkWikiUnmergedIndex(project.path()));
  // The merge is expected to stop on the conflict, which leaves the unmerged entries in the index
  // that the next check must find.
  testsupport::RunGit(project.path(), {"merge", "-q", "other"});
  EXPECT_EQ(checkWikiUnmergedIndex(project.path()).Message(),
            "wiki has unmerged Git index entries; resolve them before adoption");
}

}  // namespace
}  // namespace vestak::wiki
