#pragma once
// The environment of a user of the stand-in GitHub server, for running the
// built vestak binary against it.

#include <string>
#include <vector>

#include "test/standin/server.hpp"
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

}  // namespace vestak::testsupport
