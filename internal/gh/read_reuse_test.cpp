#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/read_reuse.hpp"
#include "internal/gh/standin_client_fixture.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;

class ReadReuseTest : public StandinClientTest {
 protected:
  void SetUp() override {
    StandinClientTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before `client` is wrapped.
    if (HasFatalFailure()) return;
    reusing = NewReadReusingClient(client);
  }
  void TearDown() override {
    // The wrapper shares ownership of the client, so it is let go before the base fixture takes
    // its own parts down.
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
  // The write drops the stored answer before it is sent on. Without that, the third read would
  // still show the old description.
  ASSERT_FALSE(reusing->Do("PATCH", "repos/octo/hello", R"({"description":"new"})", nullptr));
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello", std::nullopt, &third));
  EXPECT_EQ(third["description"], "new") << "a read after a write sees the write";
  // Six calls on the wrapper give four requests: the second read of each address is answered from
  // the store.
  EXPECT_THAT(calls(), ElementsAre("GET " + path(), "GET " + path("/topics"), "PATCH " + path(), "GET " + path()));
}

TEST_F(ReadReuseTest, NotFoundIsReusedRefusalsAndFailuresAreAskedAgain) {
  server.Script("GET", path("/pages"), {kNotFoundAnswer});
  // The refusal comes first and a success second, so the second read can succeed only if the
  // refusal was not kept.
  server.Script("GET", path("/labels"), {kForbiddenAnswer, {200, {}, "[]"}});
  server.Script("GET", path("/topics"), {{500, {}, R"({"message":"boom"})"}, {200, {}, R"({"names":[]})"}});
  for (int i = 0; i < 2; i++) {
    Error err = reusing->Do("GET", "repos/octo/hello/pages", std::nullopt, nullptr);
    ASSERT_TRUE(err.Is<HTTPError>());
    EXPECT_EQ(err.As<HTTPError>()->status_code, 404);
  }
  EXPECT_TRUE(reusing->Do("GET", "repos/octo/hello/labels", std::nullopt, nullptr));
  EXPECT_FALSE(reusing->Do("GET", "repos/octo/hello/labels", std::nullopt, nullptr));
  // The same rule on the raw path, which has a store of its own: the 500 is not kept, so the
  // second call gets the 200.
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
    // The wrapper decodes into a value of its own and copies it out only on success, so a failed
    // read leaves the caller's value as it was.
    EXPECT_EQ(out, "untouched");
  }
  const std::string atBound = std::string(512, '[') + std::string(512, ']');
  server.Script("GET", path("/pages"), {{200, {}, atBound}});
  nlohmann::json first, second;
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello/pages", std::nullopt, &first));
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello/pages", std::nullopt, &second));
  // dump() without arguments writes no blanks, so the text must match the scripted brackets
  // exactly, all 512 levels of them.
  EXPECT_EQ(first.dump(), atBound);
  EXPECT_EQ(second.dump(), atBound) << "the cached answer is handed out whole";
  EXPECT_THAT(calls(), ElementsAre("GET " + path("/topics"), "GET " + path("/topics"), "GET " + path("/pages")));
}

TEST_F(ReadReuseTest, ARawReadServesALaterDecodedReadOfTheSameAddress) {
  server.Script("GET", path("/pages"), {kNotFoundAnswer});
  auto raw = reusing->Request("GET", "repos/octo/hello", std::nullopt);
  ASSERT_TRUE(raw.ok());
  nlohmann::json decoded;
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello", std::nullopt, &decoded));
  EXPECT_EQ(decoded, nlohmann::json::parse(raw->body));
  // A raw 404 is kept as an error, and the decoded read below gets that same error, still readable
  // as an HTTPError with its status.
  EXPECT_FALSE(reusing->Request("GET", "repos/octo/hello/pages", std::nullopt).ok());
  Error missing = reusing->Do("GET", "repos/octo/hello/pages", std::nullopt, nullptr);
  ASSERT_TRUE(missing.Is<HTTPError>());
  EXPECT_EQ(missing.As<HTTPError>()->status_code, 404);
  EXPECT_THAT(calls(), ElementsAre("GET " + path(), "GET " + path("/pages")));
}

TEST_F(ReadReuseTest, ARawAnswerThatIsNoJSONIsAskedAgainForADecodedRead) {
  // Two answers are scripted because two requests are expected. The raw read keeps its 200 without
  // looking at the body; the decoded read cannot parse it and asks again, so that the inner client
  // words the error.
  server.Script("GET", path("/topics"), {{200, {}, "not json"}, {200, {}, "not json"}});
  ASSERT_TRUE(reusing->Request("GET", "repos/octo/hello/topics", std::nullopt).ok());
  Error err = reusing->Do("GET", "repos/octo/hello/topics", std::nullopt, nullptr);
  ASSERT_TRUE(err);
  EXPECT_THAT(err.Message(), ::testing::HasSubstr("invalid JSON"));
  EXPECT_THAT(calls(), ElementsAre("GET " + path("/topics"), "GET " + path("/topics")));
}

TEST_F(ReadReuseTest, AWriteForgetsItsAddressTheOnesAboveAndBelowItOnly) {
  struct writeCase {
    const char* method;
    const char* written;
    const char* body;
    std::vector<int> askedAgain;  // indexes into reads
  };
  // The set holds the repository, a list read with a query, one entry of that list, and a record
  // with another one below it, so that each write meets addresses above, below and beside its own.
  const std::vector<std::string> reads = {"repos/octo/hello", "repos/octo/hello/labels?per_page=100&page=1",
                                          "repos/octo/hello/labels/bug", "repos/octo/hello/actions/permissions",
                                          "repos/octo/hello/actions/permissions/workflow"};
  // Writing labels/bug drops the repository and the list above it and the label itself, but not
  // the actions records. Writing actions/variables drops only the repository, as
  // actions/permissions lies beside it. hello-world begins with the text of hello, yet the next
  // character is "-" and not "/", so nothing is dropped.
  const writeCase cases[] = {
      {"PATCH", "repos/octo/hello/labels/bug", R"({"color":"ffffff"})", {0, 1, 2}},
      {"POST", "repos/octo/hello/labels", R"({"name":"new","color":"ffffff"})", {0, 1, 2}},
      {"POST", "repos/octo/hello/actions/variables", R"({"name":"CHANNEL","value":"stable"})", {0}},
      {"PUT", "repos/octo/hello/actions/permissions", R"({"enabled":true})", {0, 3, 4}},
      {"PATCH", "repos/octo/hello", R"({"description":"new"})", {0, 1, 2, 3, 4}},
      {"PATCH", "repos/octo/hello-world", R"({"description":"new"})", {}},
  };
  for (const writeCase& c : cases) {
    SCOPED_TRACE(c.written);
    // A fresh wrapper for each case starts with an empty store, so no answer from the case before
    // can hide a request.
    std::shared_ptr<RESTClient> run = NewReadReusingClient(client);
    // The results are ignored because a success and a 404 are both kept. The outcome of the write
    // does not matter either: answers are dropped before it is sent.
    for (const std::string& r : reads) (void)run->Request("GET", r, std::nullopt);
    (void)run->Request(c.method, c.written, std::string(c.body));
    server.ClearLog();
    for (const std::string& r : reads) (void)run->Request("GET", r, std::nullopt);
    std::vector<std::string> expected;
    // The log shows a leading "/" and no query, so the expected address is brought into the same
    // form.
    for (int i : c.askedAgain) expected.push_back("GET /" + reads[i].substr(0, reads[i].find('?')));
    EXPECT_EQ(calls(), expected);
  }
}

TEST_F(ReadReuseTest, ForgetReadAsksAgainForOneAddressAndThoseBelowIt) {
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello", std::nullopt, nullptr));
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello/topics", std::nullopt, nullptr));
  // Unlike a write, this leaves the repository record above the address in the store, so only
  // topics is asked for again.
  ForgetRead(*reusing, "repos/octo/hello/topics");
  ForgetRead(*client, "repos/octo/hello");  // keeps nothing: no effect
  server.ClearLog();
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello", std::nullopt, nullptr));
  ASSERT_FALSE(reusing->Do("GET", "repos/octo/hello/topics", std::nullopt, nullptr));
  EXPECT_THAT(calls(), ElementsAre("GET " + path("/topics")));
}

}  // namespace
}  // namespace vestak::gh
