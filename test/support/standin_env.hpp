#pragma once
// The environment of a user of the stand-in GitHub server, for running the
// built vestak binary against it.

#include <string>
#include <vector>

#include "test/standin/fixture.hpp"
#include "test/standin/server.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::testsupport {

/// A user logged in to the stand-in: HOME and the GitHub CLI configuration
/// directory (`HOME/gh`) in `home`, GH_HOST naming the stand-in, its token
/// in GH_ENTERPRISE_TOKEN, its CA in SSL_CERT_FILE and a dumb terminal;
/// then `extra` ("NAME=value"). Variables named in `drop` are left out of
/// the first group. Nothing else is passed on but PATH.
std::vector<std::string> StandinUserEnv(const standin::Standin& server, const TempDir& home,
                                        const std::vector<std::string>& extra = {},
                                        const std::vector<std::string>& drop = {});

/// A stand-in for each test, a user's home and a git working tree `repo`
/// whose origin is the stand-in's repository.
class StandinCloneTest : public standin::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(InitGitRepo(repo.path()));
    ASSERT_TRUE(SetRemote(repo.path(), "origin", server.remote_url()));
  }

  TempDir home;
  TempDir repo;
};

}  // namespace vestak::testsupport
