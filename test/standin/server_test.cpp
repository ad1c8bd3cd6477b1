#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/gh/errors.hpp"
#include "test/standin/fixture.hpp"
#include "test/standin/server.hpp"

namespace vestak::standin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ServerTest : public StandinEnvTest {
 protected:
  std::shared_ptr<gh::RESTClient> client() { return *gh::NewRESTClient(server.host()); }
};

// A request GitHub would refuse fails the test that sent it, even when the
// code under test swallows the answer.
TEST_F(ServerTest, ARefusedRequestFailsTheTestThatSentIt) {
  ExpectNoViolations();  // nothing sent yet: no failure
  // The property is misspelt on purpose: GitHub knows has_wiki, as the model test below sends it.
  // The returned error is only kept to show that dropping it does not hide the violation.
  Error ignored = gh::sendJSON(*client(), "PATCH", gh::RepoPath("octo", "hello"), {{"has_wikis", true}});
  EXPECT_TRUE(ignored.Is<gh::HTTPError>());
  EXPECT_NONFATAL_FAILURE(ExpectNoViolations(), "requests GitHub would refuse");
  // The failure was the point of this test; the fixture's own check at the
  // end would report it again.
  expect_no_violations = false;
}

TEST_F(ServerTest, ScriptedSequenceKeepsItsLastAnswer) {
  // Script wants the path below the REST root with a leading slash, while the client is given the
  // same path without one. Two answers serve three requests: 404, then 200, then the same 200
  // again.
  server.Script("GET", "/repos/octo/hello/pages", {{404, {}, R"({"message":"Not Found"})"}, {200, {}, R"({"build_type":"workflow"})"}});
  auto c = client();
  nlohmann::json out;
  Error first = c->Do("GET", "repos/octo/hello/pages", std::nullopt, &out);
  ASSERT_NE(first.As<gh::HTTPError>(), nullptr);
  EXPECT_EQ(first.As<gh::HTTPError>()->status_code, 404);
  ASSERT_FALSE(c->Do("GET", "repos/octo/hello/pages", std::nullopt, &out));
  EXPECT_EQ(out["build_type"], "workflow");
  ASSERT_FALSE(c->Do("GET", "repos/octo/hello/pages", std::nullopt, &out));
  EXPECT_EQ(server.Requests("GET", "/repos/octo/hello/pages").size(), 3u);
}

TEST_F(ServerTest, ScriptedHeadersReachTheClient) {
  server.Script("POST", "/repos/octo/hello/labels",
                {{403, {{"Retry-After", "42"}, {"X-RateLimit-Remaining", "0"}}, R"({"message":"API rate limit exceeded"})"}});
  Error err = gh::sendJSON(*client(), "POST", "repos/octo/hello/labels", {{"name", "bug"}});
  // The 403 alone would not say why the request failed; the two scripted headers are what this
  // test relies on for ErrRateLimited. The wait stays text, so "42" is compared as a string.
  Error classified = gh::classifyHTTPError(err, gh::CreateLabelOp("bug"));
  const auto* limited = classified.As<gh::ErrRateLimited>();
  ASSERT_NE(limited, nullptr) << classified.Message();
  EXPECT_EQ(limited->retry_after, "42");
  EXPECT_EQ(classified.Message(), "create label \"bug\": rate limited (HTTP 403): API rate limit exceeded (retry after 42)");
}

TEST_F(ServerTest, EveryAnswerCarriesTheTokenScopes) {
  server.Script("PUT", "/repos/octo/hello/topics", {{403, {{"X-Accepted-OAuth-Scopes", "repo"}}, R"({"message":"Must have admin rights"})"}});
  Error err = gh::sendJSON(*client(), "PUT", "repos/octo/hello/topics", {{"names", {"go"}}});
  Error classified = gh::classifyHTTPError(err, gh::Op(gh::OperationKind::kSetTopics));
  // The "need" list comes from the scripted header, the "have" list from X-OAuth-Scopes, which the
  // server adds to scripted answers too: "repo, workflow" becomes [repo workflow].
  EXPECT_EQ(classified.Message(), "set topics: insufficient scope (have: [repo workflow], need: [repo]): Must have admin rights");
}

TEST_F(ServerTest, ModelServesRepositoryLabelsAndVariables) {
  auto c = client();
  nlohmann::json repo;
  ASSERT_FALSE(gh::sendJSON(*c, "PATCH", "repos/octo/hello", {{"has_wiki", false}, {"description", "A tool"}}));
  ASSERT_FALSE(c->Do("GET", "repos/octo/hello", std::nullopt, &repo));
  EXPECT_EQ(repo["has_wiki"], false);
  EXPECT_EQ(repo["description"], "A tool");
  EXPECT_EQ(repo["full_name"], "octo/hello");

  for (int i = 0; i < 3; i++) {
    ASSERT_FALSE(gh::sendJSON(*c, "POST", "repos/octo/hello/labels", {{"name", "l" + std::to_string(i)}, {"color", "ffffff"}}));
  }
  // Clashes with the l0 made above, because label names are compared without regard to case.
  Error dup = gh::sendJSON(*c, "POST", "repos/octo/hello/labels", {{"name", "L0"}});
  EXPECT_THAT(dup.Message(), HasSubstr("HTTP 422: Validation Failed: Label.name already exists"));
  // Request is used instead of Do because the Link header is needed. With three labels and two to
  // a page, l0 and l1 come first and l2 is left for the second page.
  auto page1 = c->Request("GET", "repos/octo/hello/labels?per_page=2", std::nullopt);
  ASSERT_TRUE(page1.ok());
  EXPECT_EQ(nlohmann::json::parse(page1->body).size(), 2u);
  std::string link = page1->headers.Get("Link");
  EXPECT_THAT(link, HasSubstr("rel=\"next\""));
  // Takes the address between the angle brackets. In "<ab>" the closing bracket is at 3, so two
  // characters from position 1 are kept. This needs the next link to stand first in the header.
  std::string next = link.substr(1, link.find('>') - 1);
  auto page2 = c->Request("GET", next, std::nullopt);
  ASSERT_TRUE(page2.ok()) << page2.error().Message();
  EXPECT_EQ(nlohmann::json::parse(page2->body)[0]["name"], "l2");
  ASSERT_FALSE(gh::sendJSON(*c, "PATCH", "repos/octo/hello/labels/l1", {{"color", "000000"}}));

  ASSERT_FALSE(gh::sendJSON(*c, "POST", "repos/octo/hello/actions/variables", {{"name", "GO_VERSION"}, {"value", "1.22"}}));
  ASSERT_FALSE(gh::sendJSON(*c, "PATCH", "repos/octo/hello/actions/variables/GO_VERSION", {{"value", "1.23"}}));
  nlohmann::json vars;
  ASSERT_FALSE(c->Do("GET", "repos/octo/hello/actions/variables", std::nullopt, &vars));
  // Still one variable: the PATCH changed GO_VERSION in place rather than adding a second entry.
  EXPECT_EQ(vars["total_count"], 1);
  EXPECT_EQ(vars["variables"][0]["value"], "1.23");

  nlohmann::json model = server.ModelJSON();
  EXPECT_EQ(model["labels"][1]["color"], "000000");
  EXPECT_EQ(model["repository"]["has_wiki"], false);
}

TEST_F(ServerTest, OtherRepositoriesAreNotFound) {
  Error err = client()->Do("GET", "repos/someone/else", std::nullopt, nullptr);
  ASSERT_NE(err.As<gh::HTTPError>(), nullptr);
  EXPECT_EQ(err.As<gh::HTTPError>()->status_code, 404);
}

TEST_F(ServerTest, SeedReplacesThePartsItNames) {
  ASSERT_FALSE(server.Seed(nlohmann::json::parse(R"({"user":{"login":"robot"},"repository":{"default_branch":"trunk"},
      "labels":[{"name":"bug","color":"d73a4a","description":"Something is broken"}]})")));
  EXPECT_EQ(*gh::FetchUsername(*client()), "robot");
  nlohmann::json repo;
  ASSERT_FALSE(client()->Do("GET", "repos/octo/hello", std::nullopt, &repo));
  EXPECT_EQ(repo["default_branch"], "trunk");
  // The seed named only default_branch, so a surviving name shows that a repository seed is merged
  // over the model's object and does not wipe it.
  EXPECT_EQ(repo["name"], "hello");
  // Labels must be an array; an object is turned down with an error.
  EXPECT_TRUE(server.Seed(nlohmann::json::parse(R"({"labels":{}})")));
}

TEST_F(ServerTest, RequestsWithoutTheTokenAreRefused) {
  set("GH_ENTERPRISE_TOKEN", std::nullopt);
  auto login = gh::FetchUsername(*client());
  ASSERT_FALSE(login.ok());
  EXPECT_EQ(login.error().As<gh::HTTPError>()->status_code, 401);
  EXPECT_THAT(login.error().Message(), HasSubstr("Requires authentication"));
  // A request refused with 401 is logged as well, which lets the test prove that the client sent
  // no credentials at all.
  EXPECT_FALSE(server.Log().back().HasHeader("Authorization"));
}

TEST(ServerCertificateTest, EachServerHasItsOwnCA) {
  Standin a, b;
  ASSERT_FALSE(a.Start());
  ASSERT_FALSE(b.Start());
  EXPECT_NE(a.ca_file(), b.ca_file());
  EXPECT_NE(a.port(), b.port());
  // Copied before Stop, since ca_file() returns a reference to the server's own member.
  std::string ca = a.ca_file();
  a.Stop();
  EXPECT_NE(access(ca.c_str(), F_OK), 0) << "the temporary directory goes with the server";
}

}  // namespace
}  // namespace vestak::standin
