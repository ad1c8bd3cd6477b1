// The wiki read over HTTPS from the stand-in, whose wiki repositories are
// served by Git's own smart-HTTP server, through the real git.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/wiki/remote.hpp"
#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/wiki_git.hpp"

namespace vestak::wiki {
namespace {

using testsupport::TempDir;

class WikiRemoteTest : public standin::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // lines below would use a server that may not be running.
    if (HasFatalFailure()) return;
    trust = std::make_unique<testsupport::TrustingGit>(server.ca_file());
    env.Set("PATH", trust->Path().c_str());
    // The run's own trust, which the wiki's git is given as well.
    env.Set("SSL_CERT_FILE", server.ca_file().c_str());
    ASSERT_TRUE(testsupport::InitGitRepo(project.path()));
  }
  // The address with credentials, as git sends them.
  std::string WithToken(const std::string& token) const {
    std::string url = server.wiki_url();
    return "https://x-access-token:" + token + "@" + url.substr(8);
  }

  std::unique_ptr<testsupport::TrustingGit> trust;
  testsupport::ScopedEnv env;
  TempDir project;
};

TEST_F(WikiRemoteTest, ReadsAWikiWithPages) {
  auto head = server.wiki_git().Commit("octo", "hello", {{"Home.md", "# Welcome\n"}, {"_Sidebar.md", "* [[Home]]\n"}});
  ASSERT_TRUE(head.ok()) << head.error().Message();
  auto snap = ReadWikiSnapshot(project.path(), server.wiki_url(), "", true, true);
  ASSERT_TRUE(snap.ok()) << snap.error().Message();
  EXPECT_EQ(snap->Head, *head);
  ASSERT_EQ(snap->Files.size(), 2u);
  EXPECT_EQ(snap->Files[0].Content, "# Welcome\n");
  // The snapshot succeeds although no base was given; the missing baseline is only its readiness.
  EXPECT_EQ(WikiReasonOf(snap->Readiness), "baseline-missing");
  EXPECT_GT(server.wiki_git().Requests(), 0);

  EXPECT_FALSE(RecheckWikiHead(server.wiki_url(), *head));
  // A further commit moves the head away from the one in the snapshot, so the same recheck that
  // just passed must now fail.
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "# Moved\n"}}).ok());
  Error moved = RecheckWikiHead(server.wiki_url(), *head);
  EXPECT_EQ(WikiReasonOf(moved), "changed-outside");
  EXPECT_EQ(moved.Message(), "wiki HEAD changed during adoption; review the current wiki and retry");
}

TEST_F(WikiRemoteTest, AWrongTokenIsDeniedAndTheRightOneReads) {
  ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "x"}}).ok());
  server.wiki_git().SetRequireToken(true);
  Error denied = InspectWiki(project.path(), WithToken("wrong"), "", true, true);
  EXPECT_EQ(WikiReasonOf(denied), "access-denied") << denied.Message();
  // The expected commit is made up but well formed, so the recheck gets past its own argument
  // check and is refused by the server.
  EXPECT_EQ(WikiReasonOf(RecheckWikiHead(WithToken("wrong"), std::string(40, 'a'))), "access-denied");
  // "baseline-missing" is decided only after the clone is at hand, so here it proves that the
  // token was accepted.
  EXPECT_EQ(WikiReasonOf(InspectWiki(project.path(), WithToken(server.options().token), "", true, true)),
            "baseline-missing");
}

TEST_F(WikiRemoteTest, AMissingWikiIsEmptyOnlyForAPublicRepositoryWithItsWikiOn) {
  // No wiki was ever committed. The three calls differ only in visibility and the wiki setting,
  // and the last goes through the snapshot reader to show that it applies the same rule.
  EXPECT_EQ(WikiReasonOf(InspectWiki(project.path(), server.wiki_url(), "", true, true)), "empty");
  EXPECT_EQ(WikiReasonOf(InspectWiki(project.path(), server.wiki_url(), "", false, true)), "access-unknown");
  EXPECT_EQ(WikiReasonOf(ReadWikiSnapshot(project.path(), server.wiki_url(), "", true, false).error()),
            "access-unknown");
}

TEST(WikiRemotePort, AServerErrorOnAPortHolding403IsNoDenial) {
  // A stand-in on a port whose number holds "403".
  std::unique_ptr<standin::Standin> server;
  // Every port from 40300 to 40399 begins with "403", so any of them will do; the loop ends at the
  // first on which the server starts.
  for (int port = 40300; port < 40400 && !server; port++) {
    standin::Options o;
    o.port = port;
    auto s = std::make_unique<standin::Standin>(o);
    if (!s->Start()) server = std::move(s);
  }
  ASSERT_NE(server, nullptr) << "no free port between 40300 and 40399";
  testsupport::TrustingGit trust(server->ca_file());
  testsupport::ScopedEnv env;
  env.Set("PATH", trust.Path().c_str());
  env.Set("SSL_CERT_FILE", server->ca_file().c_str());
  TempDir project;
  ASSERT_TRUE(server->wiki_git().Commit("octo", "hello", {{"Home.md", "x"}}).ok());
  // The server fails with 500 while its address holds "403". The reason must come from the status
  // and not from digits in the address.
  server->wiki_git().SetFailure(500);
  Error err = InspectWiki(project.path(), server->wiki_url(), "", true, true);
  EXPECT_EQ(WikiReasonOf(err), "read-failed") << err.Message();
  EXPECT_EQ(err.Message(), "wiki remote could not be read; check network, TLS and repository access, then retry vestak alter");
  // With a real 403 on the same port the answer must be a denial, so the digits in the address do
  // not hide it either.
  server->wiki_git().SetFailure(403);
  EXPECT_EQ(WikiReasonOf(InspectWiki(project.path(), server->wiki_url(), "", true, true)), "access-denied");
}

}  // namespace
}  // namespace vestak::wiki
