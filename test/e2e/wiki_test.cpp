// The wiki of a project, end to end: `vestak baste` and `vestak alter` as a
// user runs them, against the stand-in, whose wiki repositories are served
// by Git's smart-HTTP server and read through the real git.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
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
  RunOutput vestak(const std::vector<std::string>& args) {
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), repo.path());
  }
  std::string status() {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all"}).out;
  }

  std::unique_ptr<testsupport::TrustingGit> trust;
  testsupport::ScopedEnv env;
  testsupport::TempDir home, repo;
};

TEST_F(WikiTest, ALiveWikiIsPreviewedThenImported) {
  auto head = server.wiki_git().Commit("octo", "hello", {{"Home.md", "# Home from GitHub\n"}, {"Guide.md", "guide\n"}});
  ASSERT_TRUE(head.ok());
  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 0) << baste.err;
  std::cerr << baste.out << baste.err;
  EXPECT_EQ(status(), "");
  RunOutput alter = vestak({"alter"});
  EXPECT_EQ(alter.status, 0) << alter.err;
  std::cerr << alter.out << alter.err;
  EXPECT_EQ(repo.ReadFile("wiki/Home.md"), "# Home from GitHub\n");
  EXPECT_EQ(repo.ReadFile("wiki/.vestak-wiki-base"), *head + "\n");
}

}  // namespace
}  // namespace vestak
