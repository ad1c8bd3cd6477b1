/*
 * Runs sample requests through the loaded REST description and pins down what it accepts and how
 * it words each refusal. The fixture loads the description anew for every test; tests then use its
 * check helper for the violations, or call Find and Check directly where they need path
 * parameters, the status or the loose mode. Messages are matched as substrings, so rewording one
 * in the checker can mean a change here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/openapi.hpp"
#include "test/standin/server.hpp"

namespace vestak::standin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class RestDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = RestDescription::Load(DefaultDescriptionPath());
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs against an
    // empty description.
    ASSERT_TRUE(d.ok()) << d.error().Message();
    desc = std::move(*d);
  }
  // An empty body is sent without a content type, any other as JSON, and strict keeps its default
  // of true. The status is dropped, so a test about it has to call Check itself.
  std::vector<std::string> check(const std::string& method, const std::string& path, const std::string& body = "",
                                 std::multimap<std::string, std::string> query = {}) {
    return desc.Check(method, path, query, body.empty() ? "" : "application/json", body).violations;
  }
  RestDescription desc;
};

TEST_F(RestDescriptionTest, EveryOperationIsFoundByItsOwnPath) {
  // Pins the size of the description: adding or removing an operation there means changing this
  // number too.
  ASSERT_EQ(desc.operations().size(), 54u);
  for (const auto& op : desc.operations()) {
    std::string path = op.path;
    for (const char* p : {"{owner}", "{repo}", "{license}", "{name}", "{environment_name}", "{branch}"}) {
      // The loop ends because "x" contains no placeholder. The braces are part of the search text,
      // so "{name}" does not hit the tail of "{environment_name}". "/repos/{owner}/{repo}" becomes
      // "/repos/x/x".
      for (size_t at; (at = path.find(p)) != std::string::npos;) path.replace(at, std::string(p).size(), "x");
    }
    // The ruleset id is an integer parameter, so it gets a digit; 12 is the length of
    // "{ruleset_id}" with its braces.
    for (size_t at; (at = path.find("{ruleset_id}")) != std::string::npos;) path.replace(at, 12, "7");
    Match m = desc.Find(op.method, path);
    ASSERT_NE(m.operation, nullptr) << op.method << " " << path;
    // Comparing ids catches a path that another template of the same method would claim first.
    EXPECT_EQ(m.operation->operation_id, op.operation_id) << path;
  }
}

TEST_F(RestDescriptionTest, PathParametersAreDecodedSegments) {
  Match m = desc.Find("PATCH", "/repos/octo/hello/labels/good%20first%20issue");
  ASSERT_NE(m.operation, nullptr);
  EXPECT_EQ(m.path_params.at("name"), "good first issue");
  EXPECT_EQ(m.path_params.at("owner"), "octo");
  // A raw slash makes two segments out of the name, and a path parameter covers just one.
  EXPECT_EQ(desc.Find("GET", "/repos/octo/hello/labels/a/b").operation, nullptr);
  EXPECT_THAT(check("GET", "/repos/octo/hello/rulesets/abc"), ElementsAre(HasSubstr("ruleset_id=abc: not an integer")));
  EXPECT_THAT(check("GET", "/repos/octo/hello/rulesets/12"), IsEmpty());
}

TEST_F(RestDescriptionTest, UnknownOperationsAndMethods) {
  EXPECT_THAT(check("GET", "/repos/octo/hello/secrets"), ElementsAre(HasSubstr("no such operation")));
  // The path exists for PATCH, but the method is part of the match too.
  EXPECT_THAT(check("DELETE", "/repos/octo/hello"), ElementsAre(HasSubstr("no such operation")));
  EXPECT_THAT(check("GET", "/repos/octo/hello/"), ElementsAre(HasSubstr("no such operation")));
}

TEST_F(RestDescriptionTest, QueryParameters) {
  EXPECT_THAT(check("GET", "/repos/octo/hello/labels", "", {{"per_page", "100"}, {"page", "2"}}), IsEmpty());
  EXPECT_THAT(check("GET", "/repos/octo/hello/labels", "", {{"sort", "name"}}),
              ElementsAre(HasSubstr("unknown query parameter sort")));
  EXPECT_THAT(check("GET", "/repos/octo/hello/rulesets", "", {{"includes_parents", "yes"}}),
              ElementsAre(HasSubstr("not a boolean")));
  EXPECT_THAT(check("GET", "/repos/octo/hello/rulesets", "", {{"includes_parents", "false"}}), IsEmpty());
}

TEST_F(RestDescriptionTest, BodiesFitTheirSchemas) {
  struct Case {
    std::string method, path, body;
    std::string want;  // "" for no violation, else a part of the first one
  };
  // Places in the messages start at "body" and count array items from 0, so a number as the first
  // topic is reported at body.names[0]. An explicit null passes for security_and_analysis and
  // cname, and days takes 30 but not 1.5.
  const std::vector<Case> cases = {
      {"PATCH", "/repos/o/r", R"({"has_wiki":true,"homepage":"https://x"})", ""},
      {"PATCH", "/repos/o/r", R"({"has_wiki":"yes"})", "body.has_wiki: expected boolean, got string"},
      {"PATCH", "/repos/o/r", R"({"visibility":"secret"})", "\"secret\" is not one of"},
      {"PATCH", "/repos/o/r", R"({"security_and_analysis":{"secret_scanning":{"status":"enabled"}}})", ""},
      {"PATCH", "/repos/o/r", R"({"security_and_analysis":null})", ""},
      {"PATCH", "/repos/o/r", R"({"has_wikis":true})", "body.has_wikis: unknown property"},
      {"PUT", "/repos/o/r/topics", R"({"names":["go","cli"]})", ""},
      {"PUT", "/repos/o/r/topics", R"({})", "required property \"names\" is missing"},
      {"PUT", "/repos/o/r/topics", R"({"names":[1]})", "body.names[0]: expected string, got integer"},
      {"PATCH", "/repos/o/r/code-scanning/default-setup", R"({"state":"configured","languages":["go"]})", ""},
      {"PATCH", "/repos/o/r/code-scanning/default-setup", R"({"languages":["cobol"]})", "\"cobol\" is not one of"},
      {"PATCH", "/repos/o/r/code-quality/setup", R"({})", "fits none of the anyOf alternatives"},
      {"PUT", "/repos/o/r/actions/permissions/artifact-and-log-retention", R"({"days":30})", ""},
      {"PUT", "/repos/o/r/actions/permissions/artifact-and-log-retention", R"({"days":1.5})", "expected integer"},
      {"PUT", "/repos/o/r/pages", R"({"build_type":"workflow"})", ""},
      {"PUT", "/repos/o/r/pages", R"({"cname":null})", ""},
      {"PUT", "/repos/o/r/pages", R"({"https_enforced":"true"})", "expected boolean"},
      {"POST", "/repos/o/r/rulesets",
       R"({"name":"main","enforcement":"active","rules":[{"type":"deletion"},{"type":"pull_request","parameters":{"required_approving_review_count":1,"dismiss_stale_reviews_on_push":true,"require_code_owner_review":false,"require_last_push_approval":false,"required_review_thread_resolution":true}}]})",
       ""},
      {"POST", "/repos/o/r/rulesets", R"({"name":"main","enforcement":"active","rules":[{"type":"no-such-rule"}]})",
       "fits none of the oneOf alternatives"},
      {"PUT", "/repos/o/r/environments/github-pages",
       R"({"deployment_branch_policy":{"protected_branches":false,"custom_branch_policies":true}})", ""},
      {"PUT", "/repos/o/r/environments/github-pages", R"({"deployment_branch_policy":{"protected_branches":false}})",
       "required property \"custom_branch_policies\" is missing"},
      {"PUT", "/repos/o/r/vulnerability-alerts", R"({"x":1})", "takes no request body"},
      {"POST", "/repos/o/r/labels", "", "the request body is required"},
      {"POST", "/repos/o/r/labels", R"(not json)", "not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
    auto v = check(c.method, c.path, c.body);
    if (c.want.empty()) {
      EXPECT_THAT(v, IsEmpty());
    } else {
      // front() on an empty vector is undefined, hence the fatal check. It leaves the test at
      // once, so the rows after a missing violation are not run.
      ASSERT_FALSE(v.empty());
      EXPECT_THAT(v.front(), HasSubstr(c.want));
    }
  }
}

TEST_F(RestDescriptionTest, UnlistedPropertiesOnlyWhereTheSchemaClosesTheObject) {
  // The last argument turns strict off. The property refused in the table above now passes,
  // because the repository schema merely lists its properties, while default-setup still refuses
  // "extra" because its schema closes the object itself.
  auto loose = desc.Check("PATCH", "/repos/o/r", {}, "application/json", R"({"has_wikis":true})", false);
  EXPECT_THAT(loose.violations, IsEmpty());
  auto closed = desc.Check("PATCH", "/repos/o/r/code-scanning/default-setup", {}, "application/json",
                           R"({"state":"configured","extra":1})", false);
  EXPECT_THAT(closed.violations, ElementsAre(HasSubstr("body.extra: unknown property")));
}

TEST_F(RestDescriptionTest, BodyMustBeSentAsJSON) {
  // The JSON itself is valid, so the content type is the sole violation, and it counts as a body
  // problem with 422. The helper would have sent application/json.
  auto r = desc.Check("POST", "/repos/o/r/labels", {}, "text/plain", R"({"name":"bug"})");
  EXPECT_THAT(r.violations, ElementsAre(HasSubstr("not application/json")));
  EXPECT_EQ(r.status, 422);
}

}  // namespace
}  // namespace vestak::standin
