#pragma once
// Test helpers around the stand-in GitHub server: a fixture that starts it
// for each test and fails the test when any request broke the REST
// description, and a scoped environment variable.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test/standin/server.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::standin {

/// Sets (or unsets, with nullopt) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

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
    while (!env_.empty()) env_.pop_back();
    StandinTest::TearDown();
  }
  /// Sets a variable until the test ends.
  void set(const std::string& name, std::optional<std::string> value) {
    env_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
  }

  testsupport::TempDir home;

 private:
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace vestak::standin
