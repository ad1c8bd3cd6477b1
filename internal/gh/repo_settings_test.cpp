#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/repo_settings.hpp"
#include "internal/gh/standin_client_fixture.hpp"
#include "test/standin/fixture.hpp"
#include "test/standin/repo_settings_model.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using model::RepositorySettings;
using standin::Response;

// A plain 403 without rate limit headers, which the code classifies as a scope refusal. The rate
// limited case in ReadFailures has the same status but X-RateLimit-Remaining 0, and that one must
// stay an ordinary failure.
const Response kForbidden{403, {}, R"({"message":"Resource not accessible by integration"})"};
// A 404 has several meanings here: the repository is missing, a switch is off, or access is
// refused. Which one applies depends on the endpoint and on whether admin access is proven.
const Response kNotFound{404, {}, R"({"message":"Not Found"})"};

// Adds two helpers that flatten warnings and skipped steps into plain lists, so that one
// ElementsAre checks content, order and count together.
class RepoSettingsTest : public StandinClientTest {
 protected:
  // Maps each warning to the number of its operation kind, in the order the warnings arose. The
  // tests compare against literal numbers, so renumbering the kinds breaks them.
  std::vector<int> warningKinds(const std::vector<Error>& warnings) const {
    std::vector<int> kinds;
    for (const Error& w : warnings) {
      const auto* scope = w.As<ErrInsufficientScope>();
      // An error of another type becomes -1 instead of being dropped, so a warning that is not an
      // ErrInsufficientScope fails the match.
      kinds.push_back(scope ? int(scope->operation.kind) : -1);
    }
    return kinds;
  }

  // Gives the operation text of each skipped step in result order. The tests match on these words,
  // so a step skipped under the wrong operation shows up even when the count is right.
  std::vector<std::string> skippedWords(const ApplyResult& result) const {
    std::vector<std::string> out;
    for (const auto& s : result.skipped) out.push_back(s.operation.String());
    return out;
  }
};

// The full read with nothing refused: five GETs, every key set except the one whose member is
// removed from the model, and no warnings.
TEST_F(RepoSettingsTest, ReadsEveryKeyOfAnAdministratedRepository) {
  server.WithModel([](standin::RepoModel& m) {
    m.repository["description"] = nullptr;  // GitHub sends null for no description
    m.repository["homepage"] = "https://example.org";
    m.repository["topics"] = {"b", "a"};
    m.repository["security_and_analysis"]["secret_scanning"]["status"] = "enabled";
    // Only one member goes, the surrounding object stays. That leaves a single key unset without a
    // warning, unlike AbsentSecurityAndAnalysisIsAWarning, where the whole object is gone.
    m.repository["security_and_analysis"].erase("secret_scanning_non_provider_patterns");
    m.settings = standin::DefaultRepoSettingsState();
    m.settings["automated_security_fixes"] = true;
    m.settings["vulnerability_alerts"] = true;
  });
  auto read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  const RepositorySettings& s = read->settings;
  // The null description must arrive as a set, empty text. An unset key would mean that the value
  // is not known.
  EXPECT_EQ(s.Description, "");
  EXPECT_EQ(s.Homepage, "https://example.org");
  EXPECT_EQ(s.HasWiki, true);
  EXPECT_EQ(s.HasDiscussions, false);
  EXPECT_EQ(s.SquashMergeCommitTitle, "COMMIT_OR_PR_TITLE");
  EXPECT_EQ(s.WebCommitSignoffRequired, false);
  // Topics keep the server's order; a read that sorted them would return a, b and fail here.
  EXPECT_EQ(s.Topics, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(s.DefaultWorkflowPermissions, "read");
  EXPECT_EQ(s.CanApprovePullRequestReviews, false);
  EXPECT_EQ(s.PrivateVulnerabilityReportEnabled, false);
  EXPECT_EQ(s.VulnerabilityAlertsEnabled, true);
  EXPECT_EQ(s.AutomatedSecurityFixesEnabled, true);
  EXPECT_EQ(s.SecretScanning, "enabled");
  EXPECT_EQ(s.SecretScanningPushProtection, "disabled");
  EXPECT_FALSE(s.SecretScanningNonProviderPatterns.has_value()) << "a missing member leaves its key unset";
  EXPECT_THAT(read->warnings, IsEmpty());
  // The order matters as well as the set of calls: the workflow permissions are read before the
  // alerts, because a refusal there changes what a 404 from the alerts endpoint means.
  EXPECT_THAT(calls(), ElementsAre("GET " + path(), "GET " + path("/actions/permissions/workflow"),
                                   "GET " + path("/private-vulnerability-reporting"),
                                   "GET " + path("/vulnerability-alerts"), "GET " + path("/automated-security-fixes")));
}

// The same 404 from the alerts endpoint is read in two ways. With admin access proven it means off
// and sets the key to false; without that proof it becomes a warning and the key stays unset.
TEST_F(RepoSettingsTest, AlertsNotFoundIsOffOnlyWithProvenAdminAccess) {
  // Default model: alerts off, answered 404; admin proven.
  auto read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(read->settings.VulnerabilityAlertsEnabled, false);

  // The workflow permissions refused: admin is not proven, the 404 is a refusal.
  server.Script("GET", path("/actions/permissions/workflow"), {kForbidden});
  // One scripted 403 causes two warnings: kind 7 for the workflow permissions themselves, then
  // kind 10 for the alerts, whose unchanged 404 can no longer be taken as off.
  read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_THAT(warningKinds(read->warnings), ElementsAre(7, 10));
  // Unset, not false: a false here would claim a live state that the token could not see.
  EXPECT_FALSE(read->settings.VulnerabilityAlertsEnabled.has_value());
  EXPECT_FALSE(read->settings.DefaultWorkflowPermissions.has_value());
  EXPECT_FALSE(read->settings.CanApprovePullRequestReviews.has_value());
  EXPECT_EQ(read->warnings[0].Message(),
            "fetch workflow permissions: insufficient scope (have: [repo workflow], need: []): Resource not accessible "
            "by integration");
}

// Here the proof of admin access is missing for another reason: the repository record itself says
// admin is false, while the workflow permissions read is not refused.
TEST_F(RepoSettingsTest, FixesNotFoundWithoutAdminIsAWarning) {
  server.WithModel([](standin::RepoModel& m) { m.repository["permissions"]["admin"] = false; });
  server.Script("GET", path("/automated-security-fixes"), {kNotFound});
  // A 204 means the alerts are on, whoever asks. It replaces the model's default 404, so the fixes
  // endpoint is the sole source of an ambiguous answer and the list holds just kind 11.
  server.Script("GET", path("/vulnerability-alerts"), {{204, {}, ""}});
  auto read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_THAT(warningKinds(read->warnings), ElementsAre(11));
  EXPECT_EQ(read->settings.VulnerabilityAlertsEnabled, true);
  EXPECT_FALSE(read->settings.AutomatedSecurityFixesEnabled.has_value());
}

// GitHub leaves security_and_analysis out of the record for tokens without admin access. The read
// then succeeds with one warning for the whole object, not one for each of its three keys.
TEST_F(RepoSettingsTest, AbsentSecurityAndAnalysisIsAWarning) {
  server.WithModel([](standin::RepoModel& m) { m.repository.erase("security_and_analysis"); });
  auto read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  ASSERT_THAT(warningKinds(read->warnings), ElementsAre(17));
  // The text carries no HTTP status because the request itself succeeded; the warning is built
  // from the missing member.
  EXPECT_EQ(read->warnings[0].Message(),
            "fetch security and analysis: security_and_analysis is absent from the repository response; the token "
            "lacks admin access");
  EXPECT_FALSE(read->settings.SecretScanning.has_value());
  EXPECT_FALSE(read->settings.SecretScanningPushProtection.has_value());
  EXPECT_FALSE(read->settings.SecretScanningNonProviderPatterns.has_value());
}

// Covers what ends a read. For the repository record that is any failing status, 403 and 404
// included, since nothing else can be read without it. For the other parts it is a failure that is
// not a scope refusal, or a success answer that lacks a needed member.
TEST_F(RepoSettingsTest, ReadFailures) {
  struct Case {
    const char* name;
    std::string api_path;
    Response response;
    std::string prefix;
  };
  // Each row breaks one endpoint and leaves the rest to the model. Two rows are easy to misread:
  // the rate limited 403 must not turn into warning 7, and the reporting answer is a 200 with an
  // empty object, where a missing enabled is an error and not false.
  std::vector<Case> cases = {
      {"repository refused", path(), kForbidden, "fetching repo settings: HTTP 403: Resource not accessible"},
      {"repository missing", path(), kNotFound, "fetching repo settings: HTTP 404: Not Found"},
      {"workflow permissions broken", path("/actions/permissions/workflow"), {500, {}, R"({"message":"boom"})"},
       "fetching workflow permissions: HTTP 500: boom"},
      {"rate limited", path("/actions/permissions/workflow"),
       {403, {{"X-RateLimit-Remaining", "0"}}, R"({"message":"API rate limit exceeded"})"},
       "fetching workflow permissions: HTTP 403: API rate limit exceeded"},
      {"reporting without enabled", path("/private-vulnerability-reporting"), {200, {}, "{}"},
       "fetch private vulnerability reporting: security feature response is missing enabled"},
      {"fixes broken", path("/automated-security-fixes"), {502, {}, R"({"message":"bad gateway"})"},
       "fetch automated security fixes: HTTP 502: bad gateway"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the previous row's answer would stay in force and could fail the read before it
    // reaches the endpoint under test.
    server.ClearScripts();
    server.Script("GET", c.api_path, {c.response});
    auto read = ReadRepoSettings(*client, "octo", "hello");
    ASSERT_FALSE(read.ok());
    EXPECT_THAT(read.error().Message(), StartsWith(c.prefix));
    // Holds for the refused repository too: its 403 stays an HTTP error, so callers do not mistake
    // a failed read for a part that may be skipped.
    EXPECT_FALSE(isAccessError(read.error())) << "no refusal is classified away into a failure";
  }
  // The added context must not hide the cause: As still finds the HTTPError beneath "fetching repo
  // settings", and its status code can be read.
  server.ClearScripts();
  server.Script("GET", path(), {kForbidden});
  auto read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_FALSE(read.ok());
  ASSERT_NE(read.error().As<HTTPError>(), nullptr);
  EXPECT_EQ(read.error().As<HTTPError>()->status_code, 403);
}

// A member of the wrong JSON type must fail the read. If it were treated as missing, the key would
// get a default or stay unset, and a malformed answer would pass for real settings.
TEST_F(RepoSettingsTest, AMemberOfTheWrongTypeIsADecodingErrorNotAnAbsentMember) {
  struct Case {
    const char* name;
    std::string api_path;
    std::string body;
    std::string message;
  };
  // Messages are compared whole, so they pin how the error locates the fault: the outer step, the
  // object being decoded, the member, and the found and expected types. In the topics row one
  // number among strings is enough to fail, and the nested status row names the path down to
  // secret_scanning.
  const std::vector<Case> cases = {
      {"not an object", path(), "[]",
       "fetching repo settings: decoding repository: answer is an array, expected an object"},
      {"flag as text", path(), R"({"has_wiki":"yes"})",
       R"(fetching repo settings: decoding repository: member "has_wiki" is a string, expected a boolean)"},
      {"text as number", path(), R"({"description":123})",
       R"(fetching repo settings: decoding repository: member "description" is a number, expected a string)"},
      {"topic as number", path(), R"({"topics":["go",1]})",
       R"(fetching repo settings: decoding repository: member "topics" holds a number, expected strings)"},
      {"permissions as text", path(), R"({"permissions":"admin"})",
       R"(fetching repo settings: decoding repository: member "permissions" is a string, expected an object)"},
      {"status as number", path(), R"({"security_and_analysis":{"secret_scanning":{"status":5}}})",
       "fetching repo settings: decoding security_and_analysis.secret_scanning: member \"status\" is a number, "
       "expected a string"},
      {"workflow flag as text", path("/actions/permissions/workflow"),
       R"({"default_workflow_permissions":"read","can_approve_pull_request_reviews":"true"})",
       "fetching workflow permissions: decoding workflow permissions: member "
       "\"can_approve_pull_request_reviews\" is a string, expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.ClearScripts();
    server.Script("GET", c.api_path, {{200, {{"Content-Type", "application/json"}}, c.body}});
    auto read = ReadRepoSettings(*client, "octo", "hello");
    ASSERT_FALSE(read.ok()) << "a wrong type read as a missing member";
    EXPECT_EQ(read.error().Message(), c.message);
  }
  // ReadRepoMetadata shares the decoding context but puts its own step in front, so the same kind
  // of fault reads "fetching repo metadata" here.
  server.ClearScripts();
  server.Script("GET", path(), {{200, {{"Content-Type", "application/json"}}, R"({"description":[]})"}});
  auto meta = ReadRepoMetadata(*client, "octo", "hello");
  ASSERT_FALSE(meta.ok());
  EXPECT_EQ(meta.error().Message(),
            R"(fetching repo metadata: decoding repository: member "description" is an array, expected a string)");
}

// An explicit null gets the same result as a missing member: empty text, false flag or empty list,
// without the decoding error that a wrong type causes.
TEST_F(RepoSettingsTest, NullMembersReadAsAbsent) {
  server.WithModel([](standin::RepoModel& m) {
    m.repository["description"] = nullptr;
    m.repository["has_wiki"] = nullptr;
    m.repository["topics"] = nullptr;
    m.repository["security_and_analysis"] = nullptr;
  });
  auto read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  // These comparisons also prove that the keys are set, because an empty optional never equals a
  // value.
  EXPECT_EQ(read->settings.Description, "");
  EXPECT_EQ(read->settings.HasWiki, false);
  EXPECT_EQ(read->settings.Topics, std::vector<std::string>{});
}

// The narrow read turns a null homepage into an empty text, just as the full read does.
TEST_F(RepoSettingsTest, ReadRepoMetadataSetsBothTexts) {
  server.WithModel([](standin::RepoModel& m) {
    m.repository["description"] = "A friendly project";
    m.repository["homepage"] = nullptr;
  });
  auto meta = ReadRepoMetadata(*client, "octo", "hello");
  ASSERT_TRUE(meta.ok()) << meta.error().Message();
  EXPECT_EQ(meta->Description, "A friendly project");
  EXPECT_EQ(meta->Homepage, "");
  // The other keys stay unset, so a record from this read must not be taken for the full live
  // settings.
  EXPECT_FALSE(meta->HasWiki.has_value());

  server.Script("GET", path(), {kNotFound});
  meta = ReadRepoMetadata(*client, "octo", "hello");
  ASSERT_FALSE(meta.ok());
  EXPECT_THAT(meta.error().Message(), StartsWith("fetching repo metadata: HTTP 404: Not Found ("));
}

// Of the six keys set here three reach the payload. Topics, alerts and workflow permissions have
// requests of their own and must not leak into the PATCH.
TEST_F(RepoSettingsTest, PayloadHoldsOnlyPlainAndSecretScanningKeys) {
  RepositorySettings changed;
  // An empty text and a false flag are changes like any other. Testing a key by its value instead
  // of by whether it is set would lose both.
  changed.Description = "";
  changed.HasWiki = false;
  changed.Topics = std::vector<std::string>{"a"};
  changed.VulnerabilityAlertsEnabled = true;
  changed.DefaultWorkflowPermissions = "read";
  changed.SecretScanningPushProtection = "enabled";
  // Comparing the dumped text is reliable because the keys come out sorted, whatever the order of
  // the assignments above.
  EXPECT_EQ(buildSettingsPayload(changed).dump(),
            R"({"description":"","has_wiki":false,"security_and_analysis":{"secret_scanning_push_protection":{"status":"enabled"}}})");
  // A record without changes gives an empty object, not null.
  EXPECT_EQ(buildSettingsPayload(RepositorySettings{}).dump(), "{}");
  // Pins the size of the excluded set: a new key that the plain part of the payload must leave out
  // has to raise this number.
  EXPECT_EQ(excludedSettingKeys().size(), 9u);
}

// A secret scanning key alone is enough to cause the PATCH, and the body holds nothing but the
// nested status.
TEST_F(RepoSettingsTest, OnlySecretScanningSendsOnePatch) {
  RepositorySettings changed;
  changed.SecretScanning = "enabled";
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_TRUE(result.ok()) << result.error().Message();
  EXPECT_THAT(calls(), ElementsAre("PATCH " + path()));
  EXPECT_EQ(server.Log()[0].body, R"({"security_and_analysis":{"secret_scanning":{"status":"enabled"}}})");
  // The second read comes after the check of the calls, since its GETs go into the same log.
  auto read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->settings.SecretScanning, "enabled");
}

// An empty list is a set value that clears the topics, so it must be sent. No PATCH goes out,
// because its payload would be empty.
TEST_F(RepoSettingsTest, OnlyTopicsSendsNoPatch) {
  RepositorySettings changed;
  changed.Topics = std::vector<std::string>{};
  // The model starts with a topic, so the empty array at the end proves that the write replaced
  // the list.
  server.WithModel([](standin::RepoModel& m) { m.repository["topics"] = {"old"}; });
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_TRUE(result.ok()) << result.error().Message();
  EXPECT_THAT(calls(), ElementsAre("PUT " + path("/topics")));
  EXPECT_EQ(server.Log()[0].body, R"({"names":[]})");
  EXPECT_EQ(server.ModelJSON()["repository"]["topics"], nlohmann::json::array());
}

// The workflow PUT carries both values. When one key changes, the other is fetched just before the
// write and not taken from the live record, which is empty here.
TEST_F(RepoSettingsTest, OneWorkflowKeyTakesTheOtherFromAFreshRead) {
  server.WithModel([](standin::RepoModel& m) {
    m.settings = standin::DefaultRepoSettingsState();
    // The default state says read, so write in the PUT body can only have come from the fresh GET.
    m.settings["workflow_permissions"]["default_workflow_permissions"] = "write";
  });
  RepositorySettings changed;
  changed.CanApprovePullRequestReviews = true;
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_TRUE(result.ok()) << result.error().Message();
  EXPECT_THAT(calls(), ElementsAre("GET " + path("/actions/permissions/workflow"),
                                   "PUT " + path("/actions/permissions/workflow")));
  // Entry 0 of the log is the GET, entry 1 the PUT. The body joins the changed true with the
  // fetched write.
  EXPECT_EQ(server.Log()[1].body, R"({"can_approve_pull_request_reviews":true,"default_workflow_permissions":"write"})");
  EXPECT_TRUE(result->skipped.empty());
}

// Setting one workflow key takes a GET and a PUT, and a refusal of either is reported as the same
// skipped operation. Topics come last in the order, so their PUT shows that the call went on.
TEST_F(RepoSettingsTest, RefusedWorkflowWritesAreSkippedAndTheCallGoesOn) {
  for (const char* method : {"GET", "PUT"}) {
    SCOPED_TRACE(method);
    server.ClearScripts();
    // The topics PUT is counted below as exactly one, so the first round's request must be gone.
    server.ClearLog();
    server.Script(method, path("/actions/permissions/workflow"), {kForbidden});
    RepositorySettings changed;
    changed.CanApprovePullRequestReviews = true;
    changed.Topics = std::vector<std::string>{"x"};
    auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
    ASSERT_TRUE(result.ok()) << result.error().Message();
    EXPECT_THAT(skippedWords(*result), ElementsAre("set workflow permissions"));
    EXPECT_TRUE(isAccessError(result->skipped[0].err));
    EXPECT_EQ(server.Requests("PUT", path("/topics")).size(), 1u) << "the topics still go out";
  }
  // The counterpart: a 500 is no refusal and ends the call. Both keys are set this time, so the
  // PUT goes out without a GET before it.
  server.ClearScripts();
  server.Script("PUT", path("/actions/permissions/workflow"), {{500, {}, R"({"message":"boom"})"}});
  RepositorySettings changed;
  changed.DefaultWorkflowPermissions = "read";
  changed.CanApprovePullRequestReviews = false;
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error().Message(), StartsWith("setting workflow permissions: HTTP 500: boom"));
}

// The same PATCH gets three answers: 403 is skipped and the next step still runs, while 422 and
// 429 end the call with the step's context.
TEST_F(RepoSettingsTest, RefusedPatchIsSkippedOtherFailuresEndTheCall) {
  RepositorySettings changed;
  changed.HasWiki = false;
  changed.PrivateVulnerabilityReportEnabled = true;
  server.Script("PATCH", path(), {kForbidden});
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_TRUE(result.ok()) << result.error().Message();
  EXPECT_THAT(skippedWords(*result), ElementsAre("patch repo settings"));
  EXPECT_EQ(server.Requests("PUT", path("/private-vulnerability-reporting")).size(), 1u);
  // Switching the reporting on is expressed by the method alone, so the request has no body.
  EXPECT_TRUE(server.Requests("PUT", path("/private-vulnerability-reporting"))[0].body.empty());

  server.Script("PATCH", path(), {{422, {}, R"({"message":"Validation Failed"})"}});
  server.ClearLog();
  result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error().Message(), StartsWith("patching repo settings: HTTP 422: Validation Failed"));
  EXPECT_THAT(calls(), ElementsAre("PATCH " + path())) << "nothing after the failed step";

  // A 429 asks the client to slow down and says nothing about the token, so it must not be
  // recorded as a skipped operation.
  server.Script("PATCH", path(), {{429, {}, R"({"message":"slow down"})"}});
  result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error().Message(), StartsWith("patching repo settings: HTTP 429: slow down"));
}

// Refuses one write at a time and expects that write alone in the skipped list, under its own
// words.
TEST_F(RepoSettingsTest, EachRefusedWriteIsSkippedUnderItsOwnOperation) {
  struct Case {
    const char* method;
    std::string api_path;
    const char* words;
  };
  const std::vector<Case> cases = {
      {"PATCH", path(), "patch repo settings"},
      {"PUT", path("/private-vulnerability-reporting"), "enable private vulnerability reporting"},
      {"PUT", path("/vulnerability-alerts"), "enable vulnerability alerts"},
      {"PUT", path("/actions/permissions/workflow"), "set workflow permissions"},
      {"PUT", path("/topics"), "set topics"},
  };
  // The record triggers all five steps in each round. Both workflow keys are set, which keeps a
  // GET out of the expected calls. The automated fixes stay unset because they depend on the
  // alerts and would be skipped along with them.
  RepositorySettings changed;
  changed.HasIssues = false;
  changed.PrivateVulnerabilityReportEnabled = true;
  changed.VulnerabilityAlertsEnabled = true;
  changed.DefaultWorkflowPermissions = "write";
  changed.CanApprovePullRequestReviews = true;
  changed.Topics = std::vector<std::string>{"cli"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    server.ClearScripts();
    server.ClearLog();
    server.Script(c.method, c.api_path, {kForbidden});
    auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
    ASSERT_TRUE(result.ok()) << result.error().Message();
    EXPECT_THAT(skippedWords(*result), ElementsAre(c.words));
    EXPECT_TRUE(isAccessError(result->skipped[0].err));
    // The list is the same for each case: the refused request was sent too, and the independent
    // steps follow in their fixed order.
    EXPECT_THAT(calls(), ElementsAre("PATCH " + path(), "PUT " + path("/private-vulnerability-reporting"),
                                     "PUT " + path("/vulnerability-alerts"),
                                     "PUT " + path("/actions/permissions/workflow"), "PUT " + path("/topics")))
        << "a refused write stops no other";
  }
}

// Alerts can't go off while fixes are still on. Once the fixes DELETE is refused, the alerts step
// is dropped without a request and reported as skipped as well.
TEST_F(RepoSettingsTest, FixesOffRefusedSkipsAlertsOff) {
  server.Script("DELETE", path("/automated-security-fixes"), {kForbidden});
  RepositorySettings live;
  live.AutomatedSecurityFixesEnabled = true;
  live.VulnerabilityAlertsEnabled = true;
  RepositorySettings changed;
  changed.AutomatedSecurityFixesEnabled = false;
  changed.VulnerabilityAlertsEnabled = false;
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, live);
  ASSERT_TRUE(result.ok()) << result.error().Message();
  EXPECT_THAT(skippedWords(*result), ElementsAre("disable automated security fixes", "disable vulnerability alerts"));
  // The dependent step carries the error of the refusal that blocked it, so both entries show the
  // same cause.
  EXPECT_EQ(result->skipped[0].err.Message(), result->skipped[1].err.Message());
  EXPECT_TRUE(server.Requests("DELETE", path("/vulnerability-alerts")).empty());
}

// Fixes depend on alerts, so the order turns round with the direction: off is fixes, then alerts;
// on is alerts, then fixes.
TEST_F(RepoSettingsTest, FixesGoOffBeforeAlertsAndOnAfterThem) {
  RepositorySettings live;
  live.AutomatedSecurityFixesEnabled = true;
  RepositorySettings changed;
  changed.AutomatedSecurityFixesEnabled = false;
  changed.VulnerabilityAlertsEnabled = false;
  ASSERT_TRUE(ApplyRepoSettings(*client, "octo", "hello", changed, live).ok());
  EXPECT_THAT(calls(), ElementsAre("DELETE " + path("/automated-security-fixes"),
                                   "DELETE " + path("/vulnerability-alerts")));

  server.ClearLog();
  // The live record is replaced to match what the first round left behind, because
  // ApplyRepoSettings goes by this argument to decide what is already off.
  live = RepositorySettings{};
  live.AutomatedSecurityFixesEnabled = false;
  changed.AutomatedSecurityFixesEnabled = true;
  changed.VulnerabilityAlertsEnabled = true;
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, live);
  ASSERT_TRUE(result.ok()) << result.error().Message();
  EXPECT_THAT(calls(), ElementsAre("PUT " + path("/vulnerability-alerts"), "PUT " + path("/automated-security-fixes")));
  EXPECT_TRUE(result->skipped.empty());
  auto read = ReadRepoSettings(*client, "octo", "hello");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->settings.VulnerabilityAlertsEnabled, true);
  EXPECT_EQ(read->settings.AutomatedSecurityFixesEnabled, true);
}

// Fixes are on in the live record and absent from the changes, so nothing in this call would
// switch them off. Disabling the alerts is then an error of its own and not a skipped operation.
TEST_F(RepoSettingsTest, AlertsOffWithUnmanagedFixesFailsAfterTheEarlierSteps) {
  RepositorySettings live;
  live.AutomatedSecurityFixesEnabled = true;
  RepositorySettings changed;
  changed.HasIssues = true;
  changed.PrivateVulnerabilityReportEnabled = true;
  changed.VulnerabilityAlertsEnabled = false;
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, live);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().Message(), "cannot disable vulnerability alerts while automated security fixes are unmanaged");
  // The conflict is found only when the alerts step is reached: the PATCH and the reporting PUT
  // have gone out and stay in effect, and no alerts request follows.
  EXPECT_THAT(calls(), ElementsAre("PATCH " + path(), "PUT " + path("/private-vulnerability-reporting")));
}

// The mirror case for switching on. On a write a 404 counts as a refusal, since it can't mean off
// here, and the fixes PUT that needs the alerts is never sent.
TEST_F(RepoSettingsTest, AlertsOnRefusedSkipsFixesOn) {
  server.Script("PUT", path("/vulnerability-alerts"), {kNotFound});
  RepositorySettings changed;
  changed.VulnerabilityAlertsEnabled = true;
  changed.AutomatedSecurityFixesEnabled = true;
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_TRUE(result.ok()) << result.error().Message();
  EXPECT_THAT(skippedWords(*result), ElementsAre("enable vulnerability alerts", "enable automated security fixes"));
  EXPECT_EQ(result->skipped[0].err.Message(), result->skipped[1].err.Message());
  EXPECT_TRUE(server.Requests("PUT", path("/automated-security-fixes")).empty());
}

// The switches use the operation's own words as error context, so the message tells the direction:
// false sends a DELETE and fails as "disable ...".
TEST_F(RepoSettingsTest, SwitchFailuresNameTheOperation) {
  server.Script("DELETE", path("/private-vulnerability-reporting"), {{500, {}, R"({"message":"boom"})"}});
  RepositorySettings changed;
  changed.PrivateVulnerabilityReportEnabled = false;
  auto result = ApplyRepoSettings(*client, "octo", "hello", changed, RepositorySettings{});
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.error().Message(), StartsWith("disable private vulnerability reporting: HTTP 500: boom"));
}

}  // namespace
}  // namespace vestak::gh
