#pragma once
// A stage test against the stand-in: a stand-in user's environment and a
// repository target for octo/hello on the stand-in with a REST client.

#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/stage/results.hpp"
#include "test/standin/fixture.hpp"

namespace vestak::stage {

class StandinStageTest : public standin::StandinEnvTest {
 protected:
  void SetUp() override {
    StandinEnvTest::SetUp();
    if (HasFatalFailure()) return;
    auto c = gh::NewRESTClient(server.host());
    ASSERT_TRUE(c.ok()) << c.error().Message();
    target.Client = *c;
    target.Host = server.host();
    target.Owner = "octo";
    target.Repo = "hello";
    target.Found = true;
  }
  void TearDown() override {
    target.Client.reset();
    StandinEnvTest::TearDown();
  }

  RepoTarget target;
};

}  // namespace vestak::stage
