// The stand-in's settings endpoints keep their state between requests, as
// GitHub does, and refuse what GitHub refuses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/gh/client.hpp"
#include "test/standin/fixture.hpp"
#include "test/standin/repo_settings_model.hpp"

namespace vestak::standin {
namespace {

// Drives the server of the base fixture over HTTP and reduces each exchange to one number that the
// tests can compare.
class RepoSettingsModelTest : public StandinEnvTest {
 protected:
  /// Status of one request through the product's own client.
  int status(const char* method, const std::string& path, std::optional<std::string> body = std::nullopt,
             nlohmann::json* out = nullptr) {
    // Each call builds its own client, so state seen by a later request has to come from the
    // server.
    auto client = gh::NewRESTClient(server.host());
    EXPECT_TRUE(client.ok());
    Error err = (*client)->Do(method, "repos/octo/hello" + path, body, out);
    // Any success reads as 200 here, including a 204 without a body. A failure gives the HTTP
    // status, or -1 when the error is not an HTTP answer at all.
    if (!err) return 200;
    const auto* http = err.As<gh::HTTPError>();
    return http ? http->status_code : -1;
  }
};

TEST_F(RepoSettingsModelTest, SwitchesKeepTheirState) {
  EXPECT_EQ(status("GET", "/vulnerability-alerts"), 404) << "off by default";
  // This has to run while alerts are still off; the same PUT succeeds two steps later.
  EXPECT_EQ(status("PUT", "/automated-security-fixes"), 422) << "fixes need alerts";
  EXPECT_EQ(status("PUT", "/vulnerability-alerts"), 200);
  EXPECT_EQ(status("PUT", "/automated-security-fixes"), 200);
  nlohmann::json fixes;
  EXPECT_EQ(status("GET", "/automated-security-fixes", std::nullopt, &fixes), 200);
  EXPECT_EQ(fixes["enabled"], true);
  EXPECT_EQ(status("DELETE", "/vulnerability-alerts"), 200);
  EXPECT_EQ(status("GET", "/automated-security-fixes", std::nullopt, &fixes), 200);
  EXPECT_EQ(fixes["enabled"], false) << "switching alerts off takes the fixes with them";

  nlohmann::json reporting;
  EXPECT_EQ(status("PUT", "/private-vulnerability-reporting"), 200);
  EXPECT_EQ(status("GET", "/private-vulnerability-reporting", std::nullopt, &reporting), 200);
  EXPECT_EQ(reporting["enabled"], true);
}

TEST_F(RepoSettingsModelTest, WorkflowPermissionsAndTopicsAreStored) {
  EXPECT_EQ(status("PUT", "/actions/permissions/workflow",
                   R"({"default_workflow_permissions":"write","can_approve_pull_request_reviews":true})"),
            200);
  nlohmann::json workflow;
  EXPECT_EQ(status("GET", "/actions/permissions/workflow", std::nullopt, &workflow), 200);
  EXPECT_EQ(workflow, (nlohmann::json{{"default_workflow_permissions", "write"},
                                      {"can_approve_pull_request_reviews", true}}));

  EXPECT_EQ(status("PUT", "/topics", R"({"names":["Go","cli"]})"), 200);
  nlohmann::json repo;
  // The empty path addresses repos/octo/hello itself.
  EXPECT_EQ(status("GET", "", std::nullopt, &repo), 200);
  EXPECT_EQ(repo["topics"], (nlohmann::json{"go", "cli"})) << "GitHub keeps topics in lower case";
  // Reading the model directly shows that the topics were written into the repository object, not
  // just echoed in an answer.
  EXPECT_EQ(server.ModelJSON()["repository"]["topics"], (nlohmann::json{"go", "cli"}));
}

TEST_F(RepoSettingsModelTest, SeedSetsSwitchesOverTheDefaults) {
  // An Error tests true when it holds a failure, so ASSERT_FALSE means that the seed was accepted.
  ASSERT_FALSE(server.Seed({{"settings", {{"vulnerability_alerts", true}}}}));
  EXPECT_EQ(status("GET", "/vulnerability-alerts"), 200);
  nlohmann::json model = server.ModelJSON();
  EXPECT_EQ(model["settings"]["vulnerability_alerts"], true);
  // The seed named one switch only. The others keep their defaults because Seed fills in the
  // default state before laying the given keys over it.
  EXPECT_EQ(model["settings"]["automated_security_fixes"], false);
  EXPECT_EQ(model["settings"]["workflow_permissions"]["default_workflow_permissions"], "read");
  // A number is not a mapping, so Seed has to return an error.
  EXPECT_TRUE(server.Seed({{"settings", 1}}));
}

}  // namespace
}  // namespace vestak::standin
