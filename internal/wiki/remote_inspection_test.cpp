// The inspection and the snapshot on real repositories: the wiki a bare
// repository read by path, the project a real working tree.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/wiki/remote.hpp"
#include "test/standin/wiki_git_model.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::wiki {
namespace {

using testsupport::TempDir;
using Entry = standin::WikiGitServer::Entry;

// Runs the inspection without a network: the remote is a repository path under one temporary
// directory and the project a repository in another. Each test starts with a project of one commit
// and no wiki/ directory.
class WikiInspectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wikis.Configure(remoteRoot.path(), "");
    ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
    project.WriteFile("README.md", "project\n");
    // The commit gives the project a HEAD, which the ancestry check and ProjectHead both need.
    ASSERT_TRUE(testsupport::CommitAll(project.path(), "start"));
  }
  std::string Remote() const { return wikis.RepoDir("o", "r"); }
  // Returns the new head. A failed commit is recorded as a test failure and gives an empty string,
  // which a later Inspect would take as a missing baseline.
  std::string Publish(const std::map<std::string, std::string>& pages, const std::string& message = "Edit") {
    auto head = wikis.Commit("o", "r", pages, message);
    EXPECT_TRUE(head.ok()) << head.error().Message();
    return head.ok() ? *head : "";
  }
  // rev-parse ends its output with a newline; the first 40 characters are the commit id alone.
  std::string ProjectHead() { return testsupport::RunGit(project.path(), {"rev-parse", "HEAD"}).out.substr(0, 40); }
  // Public with the wiki on is the one combination in which an unknown access failure is turned
  // into "empty".
  Error Inspect(const std::string& base) { return InspectWiki(project.path(), Remote(), base, true, true); }

  // Members are destroyed in reverse order, so the server goes before the directory its
  // repositories are in.
  TempDir remoteRoot, project;
  standin::WikiGitServer wikis;
};

TEST_F(WikiInspectTest, AWikiWithoutCommitsIsEmpty) {
  ASSERT_FALSE(wikis.CreateEmpty("o", "r"));
  Error err = Inspect("");
  EXPECT_EQ(WikiReasonOf(err), "empty") << err.Message();
  EXPECT_EQ(err.Message(), "wiki has no commits");
}

TEST_F(WikiInspectTest, WithoutAMarkerTheBaselineIsMissing) {
  Publish({{"Home.md", "# Home\n"}});
  Error err = Inspect("");
  EXPECT_EQ(WikiReasonOf(err), "baseline-missing");
  EXPECT_EQ(err.Message(), "wiki exists but wiki/.vestak-wiki-base is missing; import the wiki before adoption");
}

TEST_F(WikiInspectTest, UnsafeRemoteTreesAreRefused) {
  // In each tree the second entry is the one to refuse: two spellings of the Git directory, one of
  // them nested, then a symbolic link and a submodule entry.
  const std::vector<std::vector<Entry>> trees = {
      {{"100644", "Home.md", "x"}, {"100644", ".GIT/config", "[core]"}},
      {{"100644", "Home.md", "x"}, {"100644", "docs/.gIt/hooks/post", "x"}},
      {{"100644", "Home.md", "x"}, {"120000", "link.md", "/etc/passwd"}},
      {{"100644", "Home.md", "x"}, {"160000", "lib", std::string(40, 'a')}},
  };
  for (const auto& tree : trees) {
    auto head = wikis.CommitEntries("o", "r", tree);
    ASSERT_TRUE(head.ok()) << head.error().Message();
    // The base only has to be non-empty to get past the baseline check. It matches no head, yet
    // the reason is "unsafe-file", because the tree is checked before head and base are compared.
    Error err = Inspect(std::string(40, 'b'));
    EXPECT_EQ(WikiReasonOf(err), "unsafe-file") << tree[1].path;
    EXPECT_EQ(err.Message(), "wiki contains an unsafe file; review remote files before adoption");
  }
}

TEST_F(WikiInspectTest, AtTheMarkedHeadEveryRemoteFileMustBeInWiki) {
  std::string head = Publish({{"Home.md", "# Home\n"}, {"guides/Setup.md", "steps\n"}});
  project.WriteFile("wiki/Home.md", "# Home\n");
  // Home.md is present, so the walk goes on to guides/Setup.md and reports that path.
  Error missing = Inspect(head);
  auto* r = missing.As<WikiReadinessError>();
  ASSERT_NE(r, nullptr) << missing.Message();
  EXPECT_EQ(r->Reason, "import-incomplete");
  EXPECT_EQ(r->Path, "guides/Setup.md");
  EXPECT_EQ(missing.Message(),
            "wiki import is incomplete: \"guides/Setup.md\" is missing from wiki/; import every remote file before adoption");

  // A directory, or a link on the way, is no file.
  std::filesystem::create_directories(project.Join("wiki/guides/Setup.md"));
  EXPECT_EQ(WikiReasonOf(Inspect(head)), "import-incomplete");
  std::filesystem::remove_all(project.Join("wiki/guides"));
  std::filesystem::create_directories(project.Join("elsewhere"));
  project.WriteFile("elsewhere/Setup.md", "steps\n");
  std::filesystem::create_directory_symlink(project.Join("elsewhere"), project.Join("wiki/guides"));
  EXPECT_EQ(WikiReasonOf(Inspect(head)), "import-incomplete");
  std::filesystem::remove(project.Join("wiki/guides"));

  // The content differs from the remote's "steps", but at the marked head only the presence of a
  // regular file counts.
  project.WriteFile("wiki/guides/Setup.md", "edited locally\n");
  EXPECT_FALSE(Inspect(head)) << Inspect(head).Message();
}

TEST_F(WikiInspectTest, AMarkerNameInTheRemoteIsUnsupported) {
  // Git lists "." (0x2E) before "H" (0x48), so the marker name is met first. Home.md is absent
  // from wiki/ too, and would give "import-incomplete" if it were listed earlier.
  std::string head = Publish({{"Home.md", "x"}, {".VESTAK-wiki-BASE", "y"}});
  Error err = Inspect(head);
  EXPECT_EQ(WikiReasonOf(err), "unsafe-file");
  EXPECT_EQ(err.Message(), "wiki contains an unsupported file; review the remote files before adoption");
}

TEST_F(WikiInspectTest, AMovedHeadIsAdoptableOnlyAsThePublishedFormOfALocalCommit) {
  project.WriteFile("wiki/Home.md", "# Home\n");
  // The marker is committed with the source but is not in the published pages, so the first case
  // passes only if the comparison leaves it out.
  project.WriteFile("wiki/.vestak-wiki-base", std::string(40, 'c') + "\n");
  ASSERT_TRUE(testsupport::CommitAll(project.path(), "wiki source"));
  std::string source = ProjectHead();
  // This first head serves as the base. Each case then publishes on top of it, so the inspection
  // takes the path for a moved head.
  std::string base = Publish({{"Home.md", "old\n"}});
  const std::string trailer = "Vestak-Wiki-Source: " + source;

  struct Case {
    std::map<std::string, std::string> pages;
    std::string message;
    std::string reason;  // empty: adoptable
    std::string text;
  };
  // In order: one trailer and equal pages; no trailer; the trailer twice; one trailer with a page
  // whose blob differs; and a trailer naming a commit the project does not have.
  const Case cases[] = {
      {{{"Home.md", "# Home\n"}}, "Publish\n\n" + trailer + "\n", "", ""},
      {{{"Home.md", "# Home\n"}}, "Edited on the web", "changed-outside",
       "wiki baseline differs from the remote HEAD and the remote changed outside the publisher; import it again"},
      {{{"Home.md", "# Home\n"}}, "Publish\n\n" + trailer + "\n" + trailer + "\n", "changed-outside",
       "wiki baseline differs from the remote HEAD and the remote changed outside the publisher; import it again"},
      {{{"Home.md", "# Home, edited\n"}}, "Publish\n\n" + trailer + "\n", "changed-outside",
       "wiki remote differs from its published source; import it again"},
      {{{"Home.md", "# Home\n"}}, "Publish\n\nVestak-Wiki-Source: " + std::string(40, 'd') + "\n", "history-missing",
       "wiki published source is not in local HEAD history; fetch the source history and use the current project "
       "branch, or review and reimport the wiki"},
  };
  for (const auto& c : cases) {
    Publish(c.pages, c.message);
    Error err = Inspect(base);
    EXPECT_EQ(WikiReasonOf(err), c.reason) << c.message;
    EXPECT_EQ(err.Message(), c.text) << c.message;
  }
}

TEST_F(WikiInspectTest, TheSnapshotHoldsEveryFileWithItsVerdict) {
  auto head = wikis.CommitEntries("o", "r",
                                  {{"100644", "Home.md", "# Home\n"},
                                   {"100755", "tools/run.sh", "#!/bin/sh\n"},
                                   {"100644", "b\u00e9\u00e9.md", std::string("\0bin\n", 5)}});
  ASSERT_TRUE(head.ok());
  auto snap = ReadWikiSnapshot(project.path(), Remote(), "", true, true);
  ASSERT_TRUE(snap.ok()) << snap.error().Message();
  EXPECT_EQ(snap->Head, *head);
  // The missing baseline is carried inside a successful snapshot and does not make the read fail.
  EXPECT_EQ(WikiReasonOf(snap->Readiness), "baseline-missing");
  ASSERT_EQ(snap->Files.size(), 3u);
  // The files come back in Git's byte order, not the order given above: "H" is 0x48, "b" is 0x62
  // and "t" is 0x74.
  EXPECT_EQ(snap->Files[0].Path, "Home.md");
  EXPECT_EQ(snap->Files[1].Path, "b\u00e9\u00e9.md");
  EXPECT_EQ(snap->Files[1].Content, std::string("\0bin\n", 5));
  EXPECT_EQ(snap->Files[2].Path, "tools/run.sh");
  EXPECT_EQ(snap->Files[2].Mode, 0755u);

  // At the marked head with every page present, nothing is pending.
  project.WriteFile("wiki/Home.md", "x");
  project.WriteFile("wiki/tools/run.sh", "x");
  project.WriteFile("wiki/b\u00e9\u00e9.md", "x");
  auto adopted = ReadWikiSnapshot(project.path(), Remote(), *head, true, true);
  ASSERT_TRUE(adopted.ok()) << adopted.error().Message();
  EXPECT_FALSE(adopted->Readiness);
}

TEST_F(WikiInspectTest, TheSnapshotRefusesCollidingRemotePaths) {
  // "HOME.md" sorts first, since "O" is 0x4F and "o" is 0x6F, so "Home.md" is the later path and
  // the one reported as colliding.
  Publish({{"Home.md", "a"}, {"HOME.md", "b"}});
  auto snap = ReadWikiSnapshot(project.path(), Remote(), "", true, true);
  ASSERT_FALSE(snap.ok());
  EXPECT_EQ(snap.error().Message(), "wiki path \"Home.md\" collides with \"HOME.md\" on another platform");
}

}  // namespace
}  // namespace vestak::wiki
