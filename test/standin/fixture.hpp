#pragma once
// Test helpers around the stand-in GitHub server: a fixture that starts it
// for each test and fails the test when any request broke the REST
// description, and one that also gives the test a stand-in user's
// environment.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/server.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::standin {

/// "METHOD api_path body" of every request but the reads, in order.
inline std::vector<std::string> WriteRequests(const Standin& server) {
  std::vector<std::string> out;
  for (const auto& r : server.Log()) {
    if (r.method != "GET") out.push_back(r.method + " " + r.api_path + " " + r.body);
  }
  return out;
}

/// Starts a stand-in before each test; after it, every request must have
/// fitted the REST description.
class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Error err = server.Start();
    ASSERT_FALSE(err) << err.Message();
  }
  void TearDown() override {
    if (expect_no_violations) ExpectNoViolations();
    server.Stop();
  }

  /// Fails the test when any request so far broke the REST description.
  void ExpectNoViolations() {
    EXPECT_THAT(server.Violations(), ::testing::IsEmpty()) << "requests GitHub would refuse";
  }

  Standin server;
  /// Cleared only by tests that send a refused request on purpose.
  bool expect_no_violations = true;
};

/// The environment of a user of the stand-in: a fresh HOME and GitHub CLI
/// configuration directory, no token variables but GH_ENTERPRISE_TOKEN,
/// GH_HOST set to the stand-in and its CA in SSL_CERT_FILE.
class StandinEnvTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    if (HasFatalFailure()) return;
    set("HOME", home.path());
    set("GH_CONFIG_DIR", home.Join(".config/gh"));
    set("XDG_CONFIG_HOME", std::nullopt);
    for (const char* name : {"GH_TOKEN", "GITHUB_TOKEN", "GITHUB_ENTERPRISE_TOKEN", "SSL_CERT_DIR"}) set(name, std::nullopt);
    set("GH_ENTERPRISE_TOKEN", server.options().token);
    set("GH_HOST", server.host());
    set("SSL_CERT_FILE", server.ca_file());
  }
  void TearDown() override {
    env_.reset();
    StandinTest::TearDown();
  }
  /// Sets (or unsets, with nullopt) a variable until the test ends.
  void set(const std::string& name, const std::optional<std::string>& value) {
    env_->Set(name.c_str(), value ? value->c_str() : nullptr);
  }

  testsupport::TempDir home;

 private:
  std::unique_ptr<testsupport::ScopedEnv> env_ = std::make_unique<testsupport::ScopedEnv>();
};

}  // namespace vestak::standin
