#pragma once
// A test fixture for the clients of repository features: the stand-in
// GitHub server, a user's environment pointing at it and a REST client made
// the way a run makes it.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/gh/client.hpp"
#include "test/standin/fixture.hpp"

namespace vestak::gh {

class StandinClientTest : public standin::StandinEnvTest {
 protected:
  void SetUp() override {
    StandinEnvTest::SetUp();
    if (HasFatalFailure()) return;
    auto c = NewRESTClient(server.host());
    ASSERT_TRUE(c.ok()) << c.error().Message();
    client = *c;
  }

  void TearDown() override {
    client.reset();  // closes its connection, so the server stops at once
    StandinEnvTest::TearDown();
  }

  /// The api path of the test repository followed by `rest`.
  static std::string path(const std::string& rest = "") { return "/repos/octo/hello" + rest; }

  /// "METHOD api_path" of every request, in order.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& r : server.Log()) out.push_back(r.method + " " + r.api_path);
    return out;
  }

  /// "METHOD api_path body" of every request but the reads, in order.
  std::vector<std::string> writes() const { return standin::WriteRequests(server); }

  std::shared_ptr<RESTClient> client;
};

inline const standin::Response kForbiddenAnswer{403, {}, R"({"message":"Resource not accessible by integration"})"};
inline const standin::Response kNotFoundAnswer{404, {}, R"({"message":"Not Found"})"};
inline const standin::Response kRateLimitedAnswer{
    403, {{"X-RateLimit-Remaining", "0"}, {"Retry-After", "60"}}, R"({"message":"API rate limit exceeded"})"};

}  // namespace vestak::gh
