#include "internal/gh/read_reuse.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/standin_client_fixture.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;

class ReadReuseTest : public StandinClientTest {
 protected:
  void SetUp() override {
    StandinClientTest::SetUp();
    if (HasFatalFailure()) return;
    reusing = NewReadReusingClient(client);
  }
  void TearDown() override {
    reusing.reset();
    StandinClientTest::TearDown();
  }
  std::shared_ptr<RESTClient> reusing;
};

TEST_F(ReadReuseTest, AnAddressIsReadOnceUntilAWrite) {
  nlohmann::json first, second, third;
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello", std::nullopt, &first));
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello", std::nullopt, &second));
  EXPECT_EQ(first, second);
  ASSERT_TRUE(reusing->Request("GET", "repos/octo/hello/topics", std::nullopt).ok());
  ASSERT_TRUE(reusing->Request("GET", "repos/octo/hello/topics", std::nullopt).ok());
  ASSERT_FALSE(reusing->Do("PATCH", "repos/octo/hello", R"({"description":"new"})", nullptr));
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello", std::nullopt, &third));
  EXPECT_EQ(third["description"], "new") << "a read after a write sees the write";
  EXPECT_THAT(calls(), ElementsAre("GET " + path(), "GET " + path("/topics"), "PATCH " + path(), "GET " + path()));
}

TEST_F(ReadReuseTest, NotFoundIsReusedRefusalsAndFailuresAreAskedAgain) {
  server.Script("GET", path("/pages"), {kNotFoundAnswer});
  server.Script("GET", path("/labels"), {kForbiddenAnswer, {200, {}, "[]"}});
  server.Script("GET", path("/topics"), {{500, {}, R"({"message":"boom"})"}, {200, {}, R"({"names":[]})"}});
  for (int i = 0; i < 2; i++) {
    Error err = reusing->Do("GET", "repos/octo/hello/pages", std::nullopt, nullptr);
    ASSERT_TRUE(err.Is<HTTPError>());
    EXPECT_EQ(err.As<HTTPError>()->status_code, 404);
  }
  EXPECT_TRUE(reusing->Do("GET", "repos/octo/hello/labels", std::nullopt, nullptr));
  EXPECT_FALSE(reusing->Do("GET", "repos/octo/hello/labels", std::nullopt, nullptr));
  EXPECT_FALSE(reusing->Request("GET", "repos/octo/hello/topics", std::nullopt).ok());
  EXPECT_TRUE(reusing->Request("GET", "repos/octo/hello/topics", std::nullopt).ok());
  EXPECT_THAT(calls(), ElementsAre("GET " + path("/pages"), "GET " + path("/labels"), "GET " + path("/labels"),
                                   "GET " + path("/topics"), "GET " + path("/topics")));
}

TEST_F(ReadReuseTest, ADeepAnswerIsRefusedEveryTimeAndOneAtTheBoundIsReused) {
  // 150,000 levels (300 kB) would overflow the stack in a copy of the
  // decoded tree; it is refused before a tree is built, and not kept.
  server.Script("GET", path("/topics"), {{200, {}, std::string(150000, '[') + std::string(150000, ']')}});
  for (int i = 0; i < 2; i++) {
    nlohmann::json out = "untouched";
    Error err = reusing->Do("GET", "repos/octo/hello/topics", std::nullopt, &out);
    ASSERT_TRUE(err);
    EXPECT_THAT(err.Message(), ::testing::HasSubstr("/topics\": nesting deeper than 512 levels"));
    EXPECT_EQ(out, "untouched");
  }
  const std::string atBound = std::string(512, '[') + std::string(512, ']');
  server.Script("GET", path("/pages"), {{200, {}, atBound}});
  nlohmann::json first, second;
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello/pages", std::nullopt, &first));
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello/pages", std::nullopt, &second));
  EXPECT_EQ(first.dump(), atBound);
  EXPECT_EQ(second.dump(), atBound) << "the cached answer is handed out whole";
  EXPECT_THAT(calls(), ElementsAre("GET " + path("/topics"), "GET " + path("/topics"), "GET " + path("/pages")));
}

}  // namespace
}  // namespace vestak::gh
