// The repository's host, end to end: a project whose remotes are all on a
// host that neither GH_HOST nor a GitHub CLI login names is told so, and
// no other host is asked about it.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"

namespace vestak {
namespace {

using ::testing::IsEmpty;
using testsupport::RunOutput;

class RepositoryHostTest : public testsupport::StandinCloneTest {};

TEST_F(RepositoryHostTest, ARemoteOnAnUnknownHostIsNamedAndNoHostIsAsked) {
  // Another name and port than the stand-in's, which GH_HOST names.
  const std::string other = "ghe.example.invalid:8443";
  ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", "https://" + other + "/octo/hello.git"));
  repo.WriteFile(".vestak.yml", "license: MIT\nrepository:\n  has_issues: true\nswatches: []\n");
  const std::string message = "vestak: error: the remote \"origin\" is on \"" + other +
                              "\", which is not a known GitHub host: set GH_HOST=" + other +
                              ", or run 'gh auth login --hostname " + other + "'\n";
  struct Case {
    const char* name;
    std::vector<std::string> extra, drop;
  };
  const Case cases[] = {
      {"an enterprise token and no GH_HOST", {}, {"GH_HOST"}},
      {"a github.com token", {"GH_TOKEN=github-token"}, {"GH_HOST", "GH_ENTERPRISE_TOKEN"}},
      {"GH_HOST naming another host", {}, {}},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"baste"}, {"alter"}, {"docket"}, {"fit", "."}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + command[0]);
      std::vector<std::string> args = {"--format", "plain"};
      args.insert(args.end(), command.begin(), command.end());
      RunOutput r = testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home, c.extra, c.drop), repo.path());
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_EQ(r.err, message);
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_THAT(server.Log(), IsEmpty());
  EXPECT_FALSE(repo.Exists("LICENSE"));
}

}  // namespace
}  // namespace vestak
