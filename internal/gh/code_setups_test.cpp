#include "internal/gh/code_setups.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/immutable_releases.hpp"
#include "internal/gh/standin_client_fixture.hpp"
#include "test/standin/setups_model.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using standin::Response;

using CodeSetupsTest = StandinClientTest;

TEST_F(CodeSetupsTest, ReadKeepsOnlyNonEmptyTextsAndAlwaysTheLanguages) {
  // The answer carries a filled text, an empty one and a null, so both ways to an unset field are
  // covered in one read.
  server.Script("GET", path("/code-scanning/default-setup"),
                {{200, {}, R"({"state":"configured","query_suite":"","threat_model":null,"languages":["go","actions"]})"}});
  auto scanning = ReadCodeScanningSetup(*client, "octo", "hello");
  ASSERT_TRUE(scanning.ok()) << scanning.error().Message();
  EXPECT_EQ(scanning->State, "configured");
  EXPECT_FALSE(scanning->QuerySuite.has_value());
  EXPECT_FALSE(scanning->ThreatModel.has_value());
  // The list is deliberately not alphabetical: a read that sorted it would give actions before go
  // and fail here.
  EXPECT_EQ(scanning->Languages, (std::vector<std::string>{"go", "actions"})) << "GitHub's order is kept";

  server.Script("GET", path("/code-quality/setup"), {{200, {}, R"({"state":"not-configured"})"}});
  auto quality = ReadCodeQualitySetup(*client, "octo", "hello");
  ASSERT_TRUE(quality.ok()) << quality.error().Message();
  EXPECT_EQ(quality->State, "not-configured");
  // Comparing the optional with a vector fails for an unset optional too, so this proves presence
  // as well as emptiness.
  EXPECT_EQ(quality->Languages, std::vector<std::string>{}) << "no languages sent reads as a present empty list";
}

TEST_F(CodeSetupsTest, WriteSendsTheSetKeysWithLanguagesSorted) {
  model::CodeQualitySettings quality;
  quality.Languages = {"rust", "go"};
  // The body function is called directly, without a request. State was never set, so its key must
  // be missing rather than null.
  EXPECT_EQ(codeQualitySetupBody(quality).dump(), R"({"languages":["go","rust"]})");

  model::CodeScanningSettings scanning;
  scanning.State = "configured";
  scanning.ThreatModel = "remote";
  scanning.Languages = {"python", "go", "actions"};
  // An Error converts to true on failure, so ASSERT_FALSE is the check for success here and in the
  // tests below.
  ASSERT_FALSE(ApplyCodeScanningSetup(*client, "octo", "hello", scanning));
  // nlohmann::json keeps object keys in alphabetical order, so the text is stable: languages,
  // state, threat_model, whatever the order of assignment. The unset query_suite must not appear.
  EXPECT_THAT(writes(), ElementsAre("PATCH " + path("/code-scanning/default-setup") +
                                    R"( {"languages":["actions","go","python"],"state":"configured","threat_model":"remote"})"))
      << "the model answers 202 for a configured setup; that is success";
  EXPECT_EQ(scanning.Languages, (std::vector<std::string>{"python", "go", "actions"})) << "the record is not sorted";
}

// There are two ways to have nothing to send: a record with no field set, and one whose language
// list is present but empty. Both must succeed.
TEST_F(CodeSetupsTest, NothingToSendSendsNoRequest) {
  model::CodeScanningSettings none;
  EXPECT_FALSE(ApplyCodeScanningSetup(*client, "octo", "hello", none));
  model::CodeQualitySettings emptyLanguages;
  emptyLanguages.Languages = std::vector<std::string>{};
  EXPECT_FALSE(ApplyCodeQualitySetup(*client, "octo", "hello", emptyLanguages));
  // calls() is checked rather than writes(), so a stray GET would fail the test as well.
  EXPECT_THAT(calls(), IsEmpty());
}

// The same status means different things by direction. A 403 is a skip on read and write, a 404
// only on a read, and a 409 only on a write; the remaining rows must come back as ordinary
// failures with no ErrSetupSkipped inside.
TEST_F(CodeSetupsTest, RefusalsAreClassifiedAsSetupSkipsOrFailures) {
  struct Case {
    const char* name;
    const char* method;
    std::string api_path;
    Response response;
    const char* reason;  // empty: an ordinary failure
    // Compared as a prefix, so the message may go on after it.
    const char* text;
  };
  const std::string scanning = path("/code-scanning/default-setup");
  const std::string quality = path("/code-quality/setup");
  std::vector<Case> cases = {
      {"read refused", "GET", scanning, kForbiddenAnswer, "not available", "fetch code scanning setup: not available (HTTP 403)"},
      {"read not found", "GET", quality, kNotFoundAnswer, "not available", "fetch code quality setup: not available (HTTP 404)"},
      {"write busy", "PATCH", scanning, {409, {}, R"({"message":"A run is in progress"})"}, "setup in progress",
       "set code scanning setup: setup in progress (HTTP 409)"},
      {"write refused", "PATCH", quality, kForbiddenAnswer, "not available", "set code quality setup: not available (HTTP 403)"},
      {"write not found", "PATCH", quality, kNotFoundAnswer, "", "set code quality setup: HTTP 404: Not Found"},
      {"read busy", "GET", scanning, {409, {}, R"({"message":"Conflict"})"}, "", "fetch code scanning setup: HTTP 409: Conflict"},
      {"server error", "PATCH", scanning, {500, {}, R"({"message":"boom"})"}, "", "set code scanning setup: HTTP 500: boom"},
  };
  // Both change records need at least one set field. With an empty one the write would send no
  // request and report success, and the scripted refusal would never be reached.
  model::CodeScanningSettings scanningChange;
  scanningChange.State = "configured";
  model::CodeQualitySettings qualityChange;
  qualityChange.State = "configured";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the answer of the previous row, since several rows script the same method and path.
    server.ClearScripts();
    server.Script(c.method, c.api_path, {c.response});
    Error err;
    // The path alone decides which of the two setups a row exercises, and the method decides
    // between read and write.
    bool isScanning = c.api_path == scanning;
    if (std::string(c.method) == "GET") {
      err = isScanning ? ReadCodeScanningSetup(*client, "octo", "hello").error()
                       : ReadCodeQualitySetup(*client, "octo", "hello").error();
    } else {
      err = isScanning ? ApplyCodeScanningSetup(*client, "octo", "hello", scanningChange)
                       : ApplyCodeQualitySetup(*client, "octo", "hello", qualityChange);
    }
    ASSERT_TRUE(err);
    EXPECT_THAT(err.Message(), StartsWith(c.text));
    const auto* skipped = err.As<ErrSetupSkipped>();
    // Tests the first character: an empty reason starts with the terminating zero and takes the
    // else branch, which demands that the error is no skip.
    if (*c.reason) {
      ASSERT_NE(skipped, nullptr);
      EXPECT_EQ(skipped->reason, c.reason);
    } else {
      EXPECT_EQ(skipped, nullptr);
    }
  }
}

// A rate limit also arrives as HTTP 403, the status that otherwise means "not available". It must
// be told apart first, or a passing limit would look like a setup that GitHub does not offer.
TEST_F(CodeSetupsTest, RateLimitedSetupIsNoSkip) {
  server.Script("GET", path("/code-quality/setup"), {kRateLimitedAnswer});
  auto read = ReadCodeQualitySetup(*client, "octo", "hello");
  ASSERT_FALSE(read.ok());
  ASSERT_TRUE(read.error().Is<ErrRateLimited>());
  EXPECT_EQ(read.error().Message(),
            "fetch code quality setup: rate limited (HTTP 403): API rate limit exceeded (retry after 60)");
}

using ImmutableReleasesTest = StandinClientTest;

// Both flags are true in the model, so a read that fell back to false for either one would fail.
TEST_F(ImmutableReleasesTest, ReadsTheLiveSwitch) {
  server.WithModel([](standin::RepoModel& m) {
    m.settings = standin::DefaultSetupsState();
    m.settings["immutable_releases"] = {{"enabled", true}, {"enforced_by_owner", true}};
  });
  auto read = ReadImmutableReleases(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(*read, (ImmutableReleasesState{true, true}));
  // One request is enough when the switch answers; the extra permission requests belong to the 404
  // case.
  EXPECT_THAT(calls(), ElementsAre("GET " + path("/immutable-releases")));
}

// A 404 can mean "off" or "you may not see this". The read therefore also asks for the repository
// and the workflow permissions, and reports both flags as false only after those requests show
// administrator access. The order of the three calls is part of the check.
TEST_F(ImmutableReleasesTest, NotFoundIsOffForAnAdministrator) {
  auto read = ReadImmutableReleases(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(*read, (ImmutableReleasesState{false, false}));
  EXPECT_THAT(calls(), ElementsAre("GET " + path("/immutable-releases"), "GET " + path(),
                                   "GET " + path("/actions/permissions/workflow")));
}

// Here administrator access is not shown, so the result must be an error and not "off". The status
// tells which answer was reported: 404 when the repository denies admin, 403 when the workflow
// permissions or the switch itself are refused.
TEST_F(ImmutableReleasesTest, NotFoundWithoutProvenAdminIsAScopeRefusal) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int status;
  };
  std::vector<Case> cases = {
      {"no admin permission",
       [&] { server.WithModel([](standin::RepoModel& m) { m.repository["permissions"]["admin"] = false; }); }, 404},
      {"workflow permissions refused",
       [&] { server.Script("GET", path("/actions/permissions/workflow"), {kForbiddenAnswer}); }, 403},
      {"immutable releases refused", [&] { server.Script("GET", path("/immutable-releases"), {kForbiddenAnswer}); }, 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The arrange functions capture the fixture by reference and run only now, so each row changes
    // the server just before its own read.
    c.arrange();
    auto read = ReadImmutableReleases(*client, "octo", "hello");
    ASSERT_FALSE(read.ok());
    const auto* scope = read.error().As<ErrInsufficientScope>();
    ASSERT_NE(scope, nullptr) << read.error().Message();
    EXPECT_EQ(scope->operation.kind, OperationKind::kFetchImmutableReleases);
    EXPECT_EQ(scope->status_code, c.status);
    // Undoes both kinds of arrangement, a script and a model change, so that no row inherits the
    // refusal of the one before it.
    server.ClearScripts();
    server.WithModel([](standin::RepoModel& m) { m.repository["permissions"]["admin"] = true; });
  }
}

// Only `enabled` is sent. The missing flag must fail the read instead of counting as false.
TEST_F(ImmutableReleasesTest, AnswerWithoutBothFlagsFails) {
  server.Script("GET", path("/immutable-releases"), {{200, {}, R"({"enabled":true})"}});
  auto read = ReadImmutableReleases(*client, "octo", "hello");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().Message(), "immutable releases response is missing enabled or enforced_by_owner");
}

TEST_F(ImmutableReleasesTest, SwitchesWithoutBodyAndKeepsRefusalsRecognisable) {
  ASSERT_FALSE(ApplyImmutableReleases(*client, "octo", "hello", true));
  ASSERT_FALSE(ApplyImmutableReleases(*client, "octo", "hello", false));
  // An entry is method, path and body joined by spaces, so the trailing space with nothing after
  // it proves an empty body. On is a PUT and off is a DELETE to the same path.
  EXPECT_THAT(writes(), ElementsAre("PUT " + path("/immutable-releases") + " ",
                                    "DELETE " + path("/immutable-releases") + " "));

  // The refusal passes through a wrapper that adds "setting immutable releases: ". The type check
  // shows that wrapping keeps the error recognisable, and the text check shows the order of the
  // prefixes.
  server.Script("PUT", path("/immutable-releases"), {kForbiddenAnswer});
  Error err = ApplyImmutableReleases(*client, "octo", "hello", true);
  ASSERT_TRUE(err.Is<ErrInsufficientScope>());
  EXPECT_THAT(err.Message(), StartsWith("setting immutable releases: enable immutable releases: insufficient scope"));

  // Another 403, this time from a rate limit, so the error type must follow the content of the
  // answer and not its status.
  server.Script("DELETE", path("/immutable-releases"), {kRateLimitedAnswer});
  err = ApplyImmutableReleases(*client, "octo", "hello", false);
  ASSERT_TRUE(err.Is<ErrRateLimited>());
  EXPECT_THAT(err.Message(), StartsWith("setting immutable releases: disable immutable releases: rate limited"));
}

}  // namespace
}  // namespace vestak::gh
