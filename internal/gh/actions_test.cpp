#include "internal/gh/actions.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/standin_client_fixture.hpp"
#include "test/standin/actions_model.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using model::ActionsSettings;
using standin::Response;

// The server's log holds paths in this form, so the same constants script answers and build the
// expected log entries.
const std::string kPermissions = "/repos/octo/hello/actions/permissions";
const std::string kSelectedPath = kPermissions + "/selected-actions";

class ActionsTest : public StandinClientTest {
 protected:
  /// Sets the live policy in the model.
  void live(bool enabled, const std::string& allowed, bool pinning, const nlohmann::json& patterns = nlohmann::json::array()) {
    server.WithModel([&](standin::RepoModel& m) {
      // Both parts go back to their defaults first, so that a table row does not start from what
      // the row before it wrote.
      m.settings = standin::DefaultRepoSettingsState();
      m.settings["actions"] = standin::DefaultActionsState();
      // Assigning the whole object replaces the default permissions; no other key of them
      // survives.
      m.settings["actions"]["permissions"] = {
          {"enabled", enabled}, {"allowed_actions", allowed}, {"sha_pinning_required", pinning}};
      // The patterns are stored under any policy, even "all", where the reader does not ask for
      // them. The other list settings keep the model's defaults.
      m.settings["actions"]["selected"]["patterns_allowed"] = patterns;
    });
  }

  // Takes the snapshot through the real reader, so that Apply gets what a read would give it,
  // including fields left unset. Call it after live() and before Apply.
  ActionsSettings readLive() {
    auto read = ReadActionsPolicy(*client, "octo", "hello", true);
    // A fatal ASSERT can only stand in a function that returns void. A failed read is therefore
    // recorded here and the test goes on with empty settings.
    EXPECT_TRUE(read.ok()) << read.error().Message();
    // Without this the read's own requests would stay in the log beside those of the step under
    // test.
    server.ClearLog();
    return read.ok() ? read->settings : ActionsSettings{};
  }

  // Gives the kinds as plain integers in the order the skips were recorded, which ElementsAre
  // compares as well as the values.
  std::vector<int> skippedKinds(const ApplyResult& result) const {
    std::vector<int> out;
    for (const auto& s : result.skipped) out.push_back(int(s.operation.kind));
    return out;
  }
};

TEST_F(ActionsTest, ReadsTheListsOnlyUnderTheSelectedPolicy) {
  live(true, "all", false);
  auto read = ReadActionsPolicy(*client, "octo", "hello", true);
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(read->settings.AllowedActions, "all");
  // Unset, not an empty list: the lists were not read, which differs from lists that were read and
  // hold nothing.
  EXPECT_FALSE(read->settings.PatternsAllowed.has_value());
  EXPECT_THAT(calls(), ElementsAre("GET " + kPermissions));

  // Actions are switched off here, yet the lists are still read: the policy name decides that, not
  // the enabled flag.
  live(false, "selected", true, {"octo/*"});
  server.ClearLog();
  read = ReadActionsPolicy(*client, "octo", "hello", true);
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(read->settings.Enabled, false);
  EXPECT_EQ(read->settings.SHAPinningRequired, true);
  // live() did not set this value; it comes from the model's default state and shows that the
  // whole list answer is taken over.
  EXPECT_EQ(read->settings.GitHubOwnedAllowed, true);
  EXPECT_EQ(read->settings.PatternsAllowed, std::vector<std::string>{"octo/*"});
  EXPECT_THAT(read->warnings, IsEmpty());
}

TEST_F(ActionsTest, RefusedReadsAreWarningsOtherFailuresEndTheRead) {
  live(true, "selected", false);
  // Only the second request is refused. The first is answered by the model, so the result keeps
  // the policy name and carries one warning for the lists.
  server.Script("GET", kSelectedPath, {kForbiddenAnswer});
  auto read = ReadActionsPolicy(*client, "octo", "hello", true);
  ASSERT_TRUE(read.ok()) << read.error().Message();
  ASSERT_THAT(read->warnings, SizeIs(1));
  EXPECT_EQ(read->warnings[0].As<ErrInsufficientScope>()->operation.kind, OperationKind::kFetchSelectedActionsPermissions);
  EXPECT_EQ(read->settings.AllowedActions, "selected");

  // A 404 on the first request counts as a refusal too. The read still succeeds, but the settings
  // stay unset, and Apply treats an unset enabled state as unknown.
  server.Script("GET", kPermissions, {kNotFoundAnswer});
  read = ReadActionsPolicy(*client, "octo", "hello", true);
  ASSERT_TRUE(read.ok());
  ASSERT_THAT(read->warnings, SizeIs(1));
  EXPECT_EQ(read->warnings[0].As<ErrInsufficientScope>()->operation.kind, OperationKind::kFetchActionsPermissions);
  EXPECT_FALSE(read->settings.Enabled.has_value());

  // A rate limit also arrives as HTTP 403, so the status alone cannot tell it from a missing
  // permission. It ends the read, as a warning would make a passing condition look like a lasting
  // refusal.
  server.Script("GET", kPermissions, {kRateLimitedAnswer});
  read = ReadActionsPolicy(*client, "octo", "hello", true);
  ASSERT_FALSE(read.ok());
  EXPECT_THAT(read.error().Message(), StartsWith("fetching actions permissions: HTTP 403: API rate limit exceeded"));
}

// The write orders, each with the requests it sends.
TEST_F(ActionsTest, WriteOrders) {
  // The live fields seed the model, and core and selected are handed to Apply to say which of the
  // two endpoints it may write. The strings in writes must match the log exactly, in number, order
  // and body.
  struct Case {
    const char* name;
    bool liveEnabled;
    const char* liveAllowed;
    bool livePinning;
    nlohmann::json livePatterns;
    ActionsSettings declared;
    bool core, selected;
    std::vector<std::string> writes;
  };
  // An argument of std::nullopt leaves that field undeclared. For "local only to selected" the
  // enabled flag is undeclared, and the final write takes true from the live state; undeclared
  // pinning is left out of the body.
  auto decl = [](std::optional<bool> enabled, std::optional<std::string> allowed, std::optional<bool> pinning,
                 std::optional<std::vector<std::string>> patterns) {
    ActionsSettings d;
    d.Enabled = enabled;
    d.AllowedActions = allowed;
    d.SHAPinningRequired = pinning;
    d.PatternsAllowed = patterns;
    return d;
  };
  const std::string core = "PUT " + kPermissions + " ";
  const std::string lists = "PUT " + kSelectedPath + " ";
  std::vector<Case> cases = {
      {"all to selected relaxing pinning", true, "all", true, nlohmann::json::array(),
       decl(true, "selected", false, std::vector<std::string>{"octo/*"}), true, true,
       {core + R"({"allowed_actions":"selected","enabled":true,"sha_pinning_required":true})",
        lists + R"({"patterns_allowed":["octo/*"]})",
        core + R"({"allowed_actions":"selected","enabled":true,"sha_pinning_required":false})"}},
      {"all to selected", true, "all", false, nlohmann::json::array(),
       decl(true, "selected", std::nullopt, std::vector<std::string>{"octo/*"}), true, true,
       {core + R"({"allowed_actions":"selected","enabled":true})", lists + R"({"patterns_allowed":["octo/*"]})"}},
      {"local only to selected", true, "local_only", false, nlohmann::json::array(),
       decl(std::nullopt, "selected", std::nullopt, std::vector<std::string>{"octo/*"}), true, true,
       {core + R"({"allowed_actions":"selected","enabled":false})", lists + R"({"patterns_allowed":["octo/*"]})",
        core + R"({"allowed_actions":"selected","enabled":true})"}},
      {"selected narrowing with a core change", true, "selected", false, {"octo/*", "evil/*"},
       decl(std::nullopt, "selected", true, std::vector<std::string>{"octo/*", "!octo/bad@*"}), true, true,
       {lists + R"({"patterns_allowed":["!octo/bad@*","octo/*"]})",
        core + R"({"allowed_actions":"selected","enabled":true,"sha_pinning_required":true})"}},
      {"selected widening with a core change", true, "selected", false, {"octo/*"},
       decl(std::nullopt, "selected", true, std::vector<std::string>{"octo/*", "new/*"}), true, true,
       {core + R"({"enabled":false})", lists + R"({"patterns_allowed":["new/*","octo/*"]})",
        core + R"({"allowed_actions":"selected","enabled":true,"sha_pinning_required":true})"}},
      {"selected lists only", true, "selected", false, {"octo/*"},
       decl(std::nullopt, std::nullopt, std::nullopt, std::vector<std::string>{"octo/*", "new/*"}), false, true,
       {lists + R"({"patterns_allowed":["new/*","octo/*"]})"}},
      {"off and selected, switched on", false, "selected", false, {"octo/*"},
       decl(true, "selected", std::nullopt, std::vector<std::string>{"new/*"}), true, true,
       {lists + R"({"patterns_allowed":["new/*"]})", core + R"({"allowed_actions":"selected","enabled":true})"}},
      {"selected to all", true, "selected", false, {"octo/*"},
       decl(std::nullopt, "all", std::nullopt, std::vector<std::string>{"new/*"}), true, true,
       {core + R"({"allowed_actions":"all","enabled":true})", lists + R"({"patterns_allowed":["new/*"]})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is reset and the log emptied for each row, in this order: seed, snapshot, apply.
    // Applying with an older snapshot would choose the write order from the wrong live state.
    live(c.liveEnabled, c.liveAllowed, c.livePinning, c.livePatterns);
    ActionsSettings current = readLive();
    auto applied = ApplyActionsPolicy(*client, "octo", "hello", c.declared, current, c.core, c.selected);
    ASSERT_TRUE(applied.ok()) << applied.error().Message();
    // No step may be skipped here; a skip would shorten the list of writes for another reason than
    // the order under test.
    EXPECT_THAT(applied->skipped, IsEmpty());
    EXPECT_THAT(writes(), ElementsAreArray(c.writes));
  }
}

TEST_F(ActionsTest, RefusedStepsSkipWhatDependsOnThem) {
  // Enabled stays undeclared, so the live value true is what the final step would restore.
  ActionsSettings declared;
  declared.AllowedActions = "selected";
  declared.PatternsAllowed = std::vector<std::string>{"octo/*"};

  live(true, "local_only", false);
  ActionsSettings current = readLive();
  // Refuses the very first write. Nothing has changed on the server at that point, so Apply
  // succeeds and reports skipped steps instead of an error.
  server.Script("PUT", kPermissions, {kForbiddenAnswer});
  auto applied = ApplyActionsPolicy(*client, "octo", "hello", declared, current, true, true);
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  // From "local_only" the order is disable, lists, final core, and the skips are recorded in that
  // same order. The lists must not be written once disabling was refused, as Actions would still
  // be on.
  EXPECT_THAT(skippedKinds(*applied), ElementsAre(5, 4, 3));
  EXPECT_THAT(writes(), SizeIs(1)) << "nothing follows a refused disable step";
  // The steps that were never sent carry the cause of the refused one, so a reader of any skip
  // sees why it happened.
  Error first = applied->skipped[0].err;
  EXPECT_EQ(applied->skipped[2].err.Message(), first.Message());

  // The refused write left the server at "local_only", so the earlier snapshot is still right. The
  // scripted refusal also answers this second run, which needs no disabling step and therefore
  // records two skips.
  declared.AllowedActions = "all";
  server.ClearLog();
  applied = ApplyActionsPolicy(*client, "octo", "hello", declared, current, true, true);
  ASSERT_TRUE(applied.ok());
  EXPECT_THAT(skippedKinds(*applied), ElementsAre(3, 4)) << "core then selected";
  EXPECT_THAT(writes(), SizeIs(1));
}

TEST_F(ActionsTest, FailuresInsideAnOrderNameTheStateLeftBehind) {
  ActionsSettings declared;
  declared.Enabled = true;
  declared.AllowedActions = "selected";
  declared.PatternsAllowed = std::vector<std::string>{"octo/*"};
  // The text is compared as a prefix, because the message goes on after the part given here.
  struct Case {
    const char* name;
    bool liveEnabled;
    const char* liveAllowed;
    const char* method;
    std::string path;
    std::vector<Response> answers;
    const char* text;
  };
  const Response broken{500, {}, R"({"message":"boom"})"};
  // Each row lets the writes before the scripted path succeed. In the first, restricting "all" to
  // "selected" has already gone through when the lists are refused; the same 403 that would be a
  // skip on a first write is now an error, since the repository is left half changed. In the
  // second the disabling write has passed, and in the third Actions were off from the start. The
  // last row fails on its first write, so its message names no state left behind.
  std::vector<Case> cases = {
      {"lists after restricting", true, "all", "PUT", kSelectedPath, {kForbiddenAnswer},
       "setting selected actions permissions failed after actions were restricted to selected: HTTP 403"},
      {"lists while disabled", true, "local_only", "PUT", kSelectedPath, {broken},
       "setting selected actions permissions failed while actions are disabled: HTTP 500: boom"},
      {"final core while disabled", false, "selected", "PUT", kPermissions, {broken},
       "setting final actions permissions failed while actions are disabled: HTTP 500: boom"},
      {"guarded write", true, "all", "PUT", kPermissions, {broken}, "set actions permissions: HTTP 500: boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scripts outlive a row. Without this, the list answer scripted by the second row would also
    // meet the third, whose list write has to succeed.
    server.ClearScripts();
    live(c.liveEnabled, c.liveAllowed, false);
    ActionsSettings current = readLive();
    server.Script(c.method, c.path, c.answers);
    auto applied = ApplyActionsPolicy(*client, "octo", "hello", declared, current, true, true);
    ASSERT_FALSE(applied.ok());
    EXPECT_THAT(applied.error().Message(), StartsWith(c.text));
  }
  // A snapshot with no enabled state is what a refused read leaves. Apply needs that state to
  // choose its order, so it stops even though nothing is declared.
  ActionsSettings unknown;
  auto applied = ApplyActionsPolicy(*client, "octo", "hello", ActionsSettings{}, unknown, true, false);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().Message(), "current actions enabled state is unknown");
}

TEST_F(ActionsTest, BroadeningOfTheSelectedLists) {
  // Leaves the other fields unset, so a row differs only in its patterns and, where given, the
  // verified flag.
  auto lists = [](std::vector<std::string> patterns, std::optional<bool> verified = std::nullopt) {
    ActionsSettings s;
    s.PatternsAllowed = std::move(patterns);
    s.VerifiedAllowed = verified;
    return s;
  };
  struct Case {
    const char* name;
    ActionsSettings declared, live;
    bool broadens;
  };
  std::vector<Case> cases = {
      {"same", lists({"a/*"}), lists({"a/*"}), false},
      {"new pattern", lists({"a/*", "b/*"}), lists({"a/*"}), true},
      {"removed pattern", lists({}), lists({"a/*"}), false},
      {"exclusion kept", lists({"!a/x@*"}), lists({"!a/x@*"}), false},
      {"exclusion dropped", lists({}), lists({"!a/x@*"}), true},
      {"exclusion covered by !*", lists({"!*"}), lists({"!a/x@*"}), false},
      {"exclusion covered by owner wildcard", lists({"!a/*"}), lists({"!a/x@*"}), false},
      {"other owner's wildcard", lists({"!b/*"}), lists({"!a/x@*"}), true},
      {"verified switched on", lists({}, true), lists({}, false), true},
      {"no live lists", lists({"b/*"}), ActionsSettings{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selectedPolicyBroadens(c.declared, c.live), c.broadens);
  }
}

TEST_F(ActionsTest, RetentionIsValidatedAgainstTheLiveMaximum) {
  // The first number is the current days, the second the maximum. The current 30 lies above the
  // maximum 14, which is accepted: only the declared days are held against the maximum.
  std::optional<ActionsRetentionResponse> current = ActionsRetentionResponse{30, 14};
  struct Case {
    int64_t days;
    std::optional<ActionsRetentionResponse> current;
    const char* text;
  };
  // The fixed range of 1 to 90 is checked before the maximum: 91 also exceeds 14 but gets the
  // range message. The maximum itself is allowed, so 14 passes, and an empty text stands for no
  // error.
  std::vector<Case> cases = {
      {0, current, "actions.artifact_and_log_retention.days must be between 1 and 90"},
      {91, current, "actions.artifact_and_log_retention.days must be between 1 and 90"},
      {10, std::nullopt, "current actions artifact and log retention days is unknown or invalid"},
      {10, ActionsRetentionResponse{30, std::nullopt}, "current actions artifact and log retention maximum_allowed_days is unknown or invalid"},
      {30, current, "actions.artifact_and_log_retention.days exceeds the allowed maximum of 14 days"},
      {14, current, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(ValidateDays(c.current, c.days).Message(), c.text);
  }
  auto applied = ApplyActionsRetention(*client, "octo", "hello", 30, current);
  ASSERT_FALSE(applied.ok());
  // Thirty days are declared and thirty are live, so the call succeeds without a write.
  applied = ApplyActionsRetention(*client, "octo", "hello", 30, ActionsRetentionResponse{30, 90});
  ASSERT_TRUE(applied.ok());
  EXPECT_THAT(calls(), IsEmpty()) << "nothing is sent for an invalid or an equal value";
  applied = ApplyActionsRetention(*client, "octo", "hello", 60, ActionsRetentionResponse{30, 90});
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  EXPECT_THAT(writes(), ElementsAre("PUT " + kPermissions + "/artifact-and-log-retention {\"days\":60}"));

  // A refused read is a warning with no response, and an absent response is what the validation
  // above reports as unknown.
  server.Script("GET", kPermissions + "/artifact-and-log-retention", {kForbiddenAnswer});
  auto read = ReadActionsRetention(*client, "octo", "hello");
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->response.has_value());
  ASSERT_THAT(read->warnings, SizeIs(1));
}

TEST_F(ActionsTest, ForkApproval) {
  auto read = ReadForkPRContributorApproval(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  ASSERT_TRUE(read->response.has_value());
  EXPECT_EQ(read->response->ApprovalPolicy, "first_time_contributors");

  server.ClearLog();
  // The value just read is passed as the current state; the write happens because it differs from
  // the declared one.
  auto applied = ApplyForkPRContributorApproval(*client, "octo", "hello", "all_external_contributors", read->response);
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  EXPECT_THAT(writes(), ElementsAre("PUT " + kPermissions +
                                    "/fork-pr-contributor-approval {\"approval_policy\":\"all_external_contributors\"}"));

  // The declared value is checked against the known policies, and a wrong one is an error, not a
  // skip.
  applied = ApplyForkPRContributorApproval(*client, "octo", "hello", "everyone", read->response);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().Message(), "actions.fork_pr_contributor_approval.approval_policy is invalid");

  server.ClearLog();
  // The declared value is valid but the current one is unknown. Here that gives a skip with
  // nothing sent, unlike an unknown enabled state in the Actions policy, which is an error.
  applied = ApplyForkPRContributorApproval(*client, "octo", "hello", "first_time_contributors", std::nullopt);
  ASSERT_TRUE(applied.ok());
  ASSERT_THAT(applied->skipped, SizeIs(1));
  EXPECT_EQ(applied->skipped[0].err.Message(),
            "set fork pull request contributor approval: current fork pull request contributor approval policy is "
            "unknown or invalid");
  EXPECT_THAT(calls(), IsEmpty());

  // An answer with status 200 but an unknown policy name is treated like an unreadable one: no
  // response, and a warning that keeps the status 200. A later apply then sees the current value
  // as unknown.
  server.Script("GET", kPermissions + "/fork-pr-contributor-approval", {{200, {}, R"({"approval_policy":"sometimes"})"}});
  read = ReadForkPRContributorApproval(*client, "octo", "hello");
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->response.has_value());
  ASSERT_THAT(read->warnings, SizeIs(1));
  EXPECT_EQ(read->warnings[0].As<ErrInsufficientScope>()->status_code, 200);

  // The script for the policy path is still in place, but the repository's own record is asked
  // first, and a private one ends the read there.
  server.WithModel([](standin::RepoModel& m) { m.repository["private"] = true; });
  server.ClearLog();
  read = ReadForkPRContributorApproval(*client, "octo", "hello");
  ASSERT_TRUE(read.ok());
  ASSERT_THAT(read->warnings, SizeIs(1));
  const auto* skipped = read->warnings[0].As<ErrSetupSkipped>();
  ASSERT_NE(skipped, nullptr);
  EXPECT_EQ(skipped->reason, "not available");
  EXPECT_THAT(calls(), ElementsAre("GET /repos/octo/hello")) << "no policy request for a private repository";
}

}  // namespace
}  // namespace vestak::gh
