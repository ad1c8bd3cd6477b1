#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/docket/docket.hpp"
#include "internal/gh/auth.hpp"
#include "internal/platform/word_table_testing.hpp"
#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"

namespace vestak::docket {
namespace {

using ::testing::HasSubstr;

TEST(AuthStateWords, EachStateHasItsExactDistinctWord) {
  platform::ExpectExactDistinctWords(kAuthStateWords, {{AuthState::NotAuthenticated, "not authenticated"},
                                                       {AuthState::Authenticated, "authenticated"}});
  // The lookup is case-sensitive.
  EXPECT_FALSE(kAuthStateWords.find("Authenticated").has_value());
}

TEST(FormatOutputTest, PadsLabelsToSixteenColumnsAndEscapesValues) {
  Result r;
  // The value starts in column 17: "user:" is 5 characters and 11 spaces, "repository:" is 11 and
  // 5.
  EXPECT_EQ(FormatOutput(r), "user:           (none)\nrepository:     (none)\nauth:           not authenticated\n");
  r.User = "a\x1b]0;b\x07";
  r.Repository = "octo/\xe2\x80\xaehello";
  r.Auth = AuthState::Authenticated;
  EXPECT_EQ(FormatOutput(r),
            "user:           a\\x1b]0;b\\x07\nrepository:     octo/\\u202ehello\nauth:           authenticated\n");
}

/// Runs docket in a working tree whose origin is the stand-in.
class DocketRunTest : public standin::StandinEnvTest {
 protected:
  void SetUp() override {
    StandinEnvTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so it has to be looked
    // for here.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testsupport::InitGitRepo(repo.path()));
    ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", server.remote_url()));
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    old_cwd = buf;
    ASSERT_EQ(chdir(repo.path().c_str()), 0);
  }
  void TearDown() override {
    // old_cwd is still empty when SetUp stopped early; then there is nothing to go back to.
    if (!old_cwd.empty()) EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    StandinEnvTest::TearDown();
  }
  testsupport::TempDir repo;
  std::string old_cwd;
};

TEST_F(DocketRunTest, AuthenticatedInAClone) {
  auto r = docket::Run(nullptr);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->User, "octocat");
  EXPECT_EQ(r->Repository, "octo/hello");
  EXPECT_EQ(r->Auth, AuthState::Authenticated);
}

TEST_F(DocketRunTest, UsesTheClientItIsGiven) {
  standin::Options other_options;
  other_options.login = "someone-else";
  standin::Standin other(other_options);
  ASSERT_FALSE(other.Start());
  set("SSL_CERT_FILE", other.ca_file());
  auto client = gh::NewCurlRESTClient({other.host(), other.api_root(), "", other.options().token});
  ASSERT_TRUE(client.ok());
  auto r = docket::Run(*client);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->User, "someone-else");
  // No request at the fixture's own server shows that the given client was used.
  EXPECT_TRUE(server.Log().empty());
  EXPECT_TRUE(other.Violations().empty());
}

TEST_F(DocketRunTest, ForbiddenIsAFailure) {
  server.Script("GET", "/user", {{403, {}, R"({"message":"Resource not accessible"})"}});
  auto r = docket::Run(nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error().Message(), HasSubstr("HTTP 403: Resource not accessible"));
}

TEST_F(DocketRunTest, ClientThatCannotBeMadeIsTheError) {
  auto saved = gh::restClientFactory;
  gh::restClientFactory = [](const std::string&) -> vestak::Result<std::shared_ptr<gh::RESTClient>> {
    return Error::New("no client");
  };
  auto r = docket::Run(nullptr);
  // Put back before the assertions, since a failing ASSERT returns at once and would leave the
  // replacement for later tests.
  gh::restClientFactory = saved;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "no client");
}

TEST_F(DocketRunTest, ARemoteOnAnUnknownHostIsNamedAndTheDefaultHostNotAsked) {
  ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", "https://gitlab.example/x/y.git"));
  auto r = docket::Run(nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error().Message(), ::testing::StartsWith("the remote \"origin\" is on \"gitlab.example\", "));
  EXPECT_TRUE(server.Log().empty());  // GH_HOST names the stand-in
}

}  // namespace
}  // namespace vestak::docket
