// A write is sent once: when the connection drops after GitHub has read a
// write, the run reports the transport failure and sends nothing again.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/support/gitrepo.hpp"
#include "test/support/hostile_proxy.hpp"
#include "test/support/standin_run.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::RunOutput;

class WriteOnceTest : public testsupport::StandinRunTest {};

TEST_F(WriteOnceTest, AWriteWhoseAnswerIsLostIsNotSentAgainAndTheRunFails) {
  // Every read goes through over kept connections; the label create is
  // carried out by the stand-in and its connection dropped unanswered.
  testsupport::HostileProxy proxy(server.port(), [](const std::string& line) {
    testsupport::ProxyAction action;
    action.dropAfterPassing = line.rfind("POST /api/v3/repos/octo/hello/labels ", 0) == 0;
    return action;
  });
  const std::string ca = home.Join("proxy-ca.pem");
  ASSERT_TRUE(proxy.Start(ca));
  ASSERT_EQ(testsupport::RunGit(repo.path(), {"remote", "set-url", "origin", "https://" + proxy.host() + "/octo/hello.git"})
                .status,
            0);
  repo.WriteFile(".vestak.yml",
                 "labels:\n  - name: Docs\n    color: 0E8A16\n    description: Documentation\nlicense: MIT\nswatches: []\n");
  RunOutput r = testsupport::RunBinary(
      {"--format", "plain", "alter"},
      testsupport::StandinUserEnv(server, home, {"GH_HOST=" + proxy.host(), "SSL_CERT_FILE=" + ca},
                                  {"GH_HOST", "SSL_CERT_FILE"}),
      repo.path());

  EXPECT_EQ(proxy.dropped(), 1) << r.out << r.err;
  // GitHub read the write once; nothing sent it again.
  EXPECT_EQ(server.Requests("POST", "/repos/octo/hello/labels").size(), 1u);
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_THAT(r.out + r.err, HasSubstr("POST \"https://" + proxy.host() + "/api/v3/repos/octo/hello/labels\": "
                                       "Empty reply from server"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr("already exists")));
}

}  // namespace
}  // namespace vestak
