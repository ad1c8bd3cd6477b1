// The Actions settings of `vestak baste` and `vestak alter`, run as a user
// runs them against the stand-in GitHub server.

#include <fnmatch.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/actions_model.hpp"
#include "test/support/standin_run.hpp"

namespace vestak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

/// One action a workflow might use, to measure what a policy allows.
struct sampleAction {
  std::string ref;  // "owner/name@ref", or "./path" for a local action
  bool local = false;
  // True when the ref is a full 40-digit commit SHA rather than a tag such as v4.
  bool pinned = false;
  bool githubOwned = false;
  bool verified = false;
};

// Lists each remote action twice, once by tag and once by SHA, so that a pinning requirement
// visibly shrinks the allowed set. The static vector is built on the first call, and the returned
// reference stays valid afterwards.
const std::vector<sampleAction>& sampleActions() {
  const std::string sha = "@0123456789abcdef0123456789abcdef01234567";
  static const std::vector<sampleAction> actions = {
      {"./.github/actions/build", true, false, false, false},
      {"actions/checkout@v4", false, false, true, false},
      {"actions/checkout" + sha, false, true, true, false},
      {"verified/tool@v1", false, false, false, true},
      {"verified/tool" + sha, false, true, false, true},
      {"octo/tool@v1", false, false, false, false},
      {"octo/tool" + sha, false, true, false, false},
      {"octo/bad@v1", false, false, false, false},
      {"octo/bad" + sha, false, true, false, false},
      {"evil/x@v1", false, false, false, false},
      {"evil/x" + sha, false, true, false, false},
  };
  return actions;
}

bool patternsAllow(const nlohmann::json& patterns, const std::string& ref) {
  bool allowed = false;
  for (const auto& p : patterns) {
    std::string pattern = p.get<std::string>();
    bool exclusion = pattern.rfind('!', 0) == 0;
    if (fnmatch((exclusion ? pattern.substr(1) : pattern).c_str(), ref.c_str(), 0) != 0) continue;
    if (exclusion) return false;
    allowed = true;
  }
  return allowed;
}

/// The sample actions a policy ({"permissions", "selected"}) lets run.
std::vector<std::string> allowedActions(const nlohmann::json& policy) {
  // Indexing a const JSON object requires the key to exist, so a policy passed in must hold both
  // "permissions" and "selected", even when its lists play no part.
  const nlohmann::json& p = policy["permissions"];
  const nlohmann::json& s = policy["selected"];
  std::vector<std::string> out;
  for (const sampleAction& a : sampleActions()) {
    // A disabled policy allows nothing, not even the local action.
    if (!p["enabled"].get<bool>()) continue;
    // Local actions have no ref to pin, so the pinning rule passes over them.
    if (p["sha_pinning_required"].get<bool>() && !a.local && !a.pinned) continue;
    std::string allowed = p["allowed_actions"];
    // Local actions pass under all three values, and under local_only nothing else does. For
    // "selected", one matching switch or pattern is enough. With the verified switch on, the
    // GitHub switch off and the octo patterns used below, five samples pass: the local one, both
    // verified/tool refs and both octo/tool refs. Pinning cuts them to three.
    bool ok = allowed == "all" || a.local ||
              (allowed == "selected" && ((s["github_owned_allowed"].get<bool>() && a.githubOwned) ||
                                         (s["verified_allowed"].get<bool>() && a.verified) ||
                                         patternsAllow(s["patterns_allowed"], a.ref)));
    if (ok) out.push_back(a.ref);
  }
  return out;
}

// Ignores order, and an empty first list is a subset of anything, so a disabled policy counts as
// no wider than any other.
bool subset(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const auto& x : a) {
    if (std::find(b.begin(), b.end(), x) == b.end()) return false;
  }
  return true;
}

struct policyState {
  bool enabled;
  const char* allowed;
  bool pinning;
};

// Builds names such as on_local_only_pinned. They also serve as test parameter names, so they must
// be unique and hold only letters, digits and underscores.
std::string name(const policyState& s) {
  return std::string(s.enabled ? "on_" : "off_") + s.allowed + (s.pinning ? "_pinned" : "");
}

// Gives all 2 x 3 x 2 = 12 combinations, used both as live states and as declared goals.
std::vector<policyState> allPolicyStates() {
  std::vector<policyState> out;
  for (bool enabled : {true, false}) {
    for (const char* allowed : {"all", "local_only", "selected"}) {
      for (bool pinning : {false, true}) out.push_back({enabled, allowed, pinning});
    }
  }
  return out;
}

// Shared by the tests here: live() puts the server's model into a known policy, and actionsState()
// reads back what a run left there.
class ActionsE2ETest : public testsupport::StandinRunTest {
 protected:
  /// Sets the live policy; the live lists allow GitHub's actions and evil/*.
  void live(const policyState& s) {
    server.WithModel([&](standin::RepoModel& m) {
      // Settings are replaced as a whole before the policy is set, so nothing from an earlier run
      // in the same test carries over. Changes a test makes to the settings itself must therefore
      // come after live().
      m.settings = standin::DefaultRepoSettingsState();
      m.settings["actions"] = standin::DefaultActionsState();
      m.settings["actions"]["permissions"] = {
          {"enabled", s.enabled}, {"allowed_actions", s.allowed}, {"sha_pinning_required", s.pinning}};
      m.settings["actions"]["selected"]["patterns_allowed"] = {"evil/*"};
    });
  }

  // Returns a snapshot by value, which later requests to the server do not alter.
  nlohmann::json actionsState() const { return server.ModelJSON()["settings"]["actions"]; }
};

// The parameter is the live state, and the test loops over the goals itself, so the suite covers
// 12 x 12 = 144 transitions.
class ActionsPolicyOrderTest : public ActionsE2ETest, public ::testing::WithParamInterface<policyState> {};

// Every declared policy state from this live one: the policy between two
// requests never allows more than both the start and the goal, and the run
// ends at the goal.
TEST_P(ActionsPolicyOrderTest, NoStateInBetweenIsWiderThanStartAndGoal) {
  const policyState from = GetParam();
  for (const policyState& to : allPolicyStates()) {
    SCOPED_TRACE(name(from) + " -> " + name(to));
    // Each goal needs a fresh start, because the run before it left the server at its own goal.
    live(from);
    nlohmann::json start = standin::ActionsPolicyOf(actionsState());
    std::string config = std::string("actions:\n  enabled: ") + (to.enabled ? "true" : "false") +
                         "\n  allowed_actions: " + to.allowed +
                         "\n  sha_pinning_required: " + (to.pinning ? "true" : "false") + "\n";
    // Starts from the live policy, so the lists are expected to stay as they are unless the goal
    // is "selected" and the config declares them.
    nlohmann::json goal = start;
    goal["permissions"] = {{"enabled", to.enabled}, {"allowed_actions", to.allowed}, {"sha_pinning_required", to.pinning}};
    if (std::string(to.allowed) == "selected") {
      config += "  github_owned_allowed: false\n  verified_allowed: true\n  patterns_allowed: ['octo/*', '!octo/bad@*']\n";
      // The patterns stand in a different order here than in the config. JSON arrays compare by
      // order, so the "!" entry has to come first for the final comparison to hold.
      goal["selected"] = {{"github_owned_allowed", false}, {"verified_allowed", true},
                          {"patterns_allowed", {"!octo/bad@*", "octo/*"}}};
    }
    RunOutput r = plain("alter", config);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json history = actionsState()["history"];
    // No recorded policy means that nothing was written, which is right only when start and goal
    // are equal, for instance going from on_all to on_all. Between two "selected" states the
    // pattern lists differ, so a write is expected there.
    if (history.empty()) {
      EXPECT_EQ(start, goal) << "only a policy that differs is written";
      continue;
    }
    EXPECT_EQ(history.back(), goal) << "the run ends at the declared policy";
    auto startAllows = allowedActions(start);
    auto goalAllows = allowedActions(goal);
    // Leaves out the last entry, which was already compared with the goal. With one entry there is
    // no state in between and the loop does not run.
    for (size_t i = 0; i + 1 < history.size(); i++) {
      auto between = allowedActions(history[i]);
      // The state in between must fit entirely within the start or entirely within the goal. A mix
      // of actions, some allowed only by the one and some only by the other, fails even though
      // each is allowed at one end.
      EXPECT_TRUE(subset(between, startAllows) || subset(between, goalAllows))
          << "after request " << i + 1 << " of " << history.size() << ": " << history[i].dump();
    }
    EXPECT_THAT(server.Violations(), IsEmpty());
    server.ClearLog();
  }
}

INSTANTIATE_TEST_SUITE_P(LiveStates, ActionsPolicyOrderTest, ::testing::ValuesIn(allPolicyStates()),
                         [](const auto& info) { return name(info.param); });

TEST_F(ActionsE2ETest, OnlyTheVerifiedSwitchChangedSendsOneListWrite) {
  // The live lists already match the config except for the verified switch, so that is the single
  // difference to be written.
  live({true, "selected", false});
  const char* config =
      "actions:\n  allowed_actions: selected\n  github_owned_allowed: true\n  verified_allowed: true\n"
      "  patterns_allowed: ['evil/*']\n";
  RunOutput preview = plain("baste", config);
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(rows(preview), HasSubstr("would set: actions.verified_allowed = true\n"));
  // The preview must leave the server untouched, which also keeps the difference in place for the
  // real run below.
  EXPECT_THAT(writes(), IsEmpty());

  RunOutput r = plain("alter", config);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(writes(), ElementsAre("PUT /repos/octo/hello/actions/permissions/selected-actions "
                                    "{\"github_owned_allowed\":true,\"patterns_allowed\":[\"evil/*\"],\"verified_allowed\":true}"))
      << "the lists are written whole, and the core permissions not at all";

  // Clearing the log makes the next check count only the second run, which must find nothing left
  // to change.
  server.ClearLog();
  RunOutput again = plain("alter", config);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(ActionsE2ETest, RetentionAboveTheOrganisationMaximumFailsBeforeAnyWrite) {
  live({true, "all", false});
  // Must follow live(), which would reset the maximum. The declared 60 days exceed it, while the
  // disabled switch and the label give the run other work that must not be sent either.
  server.WithModel([](standin::RepoModel& m) {
    m.settings["actions"]["retention"] = {{"days", 14}, {"maximum_allowed_days", 30}};
  });
  RunOutput r = plain("alter",
                      "actions:\n  enabled: false\n  artifact_and_log_retention:\n    days: 60\n"
                      "labels:\n  - name: x\n    color: 000000\n    description: X\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: actions.artifact_and_log_retention.days exceeds the allowed maximum of "
                               "30 days"));
  EXPECT_THAT(writes(), IsEmpty()) << "neither the Actions switch nor any later stage is sent";
}

TEST_F(ActionsE2ETest, RetentionAndApprovalAreWrittenAndThenLeftAlone) {
  const char* config =
      "actions:\n  artifact_and_log_retention:\n    days: 30\n"
      "  fork_pr_contributor_approval:\n    approval_policy: all_external_contributors\n";
  RunOutput r = plain("alter", config);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each setting has its own endpoint, and the order of the two requests is checked as well. The
  // core permissions are not declared, so no request for them may appear.
  EXPECT_THAT(writes(),
              ElementsAre("PUT /repos/octo/hello/actions/permissions/artifact-and-log-retention {\"days\":30}",
                          "PUT /repos/octo/hello/actions/permissions/fork-pr-contributor-approval "
                          "{\"approval_policy\":\"all_external_contributors\"}"));
  server.ClearLog();
  RunOutput again = plain("alter", config);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(ActionsE2ETest, RefusedWriteReplacesTheRowsItWouldHaveApplied) {
  live({true, "all", false});
  // Refuses the one request that carries the core permissions, so the two changes in it fail
  // together and a single skip row stands for both. The enabled row remains because that value was
  // already true and needed no write. The refusal does not make the run fail.
  server.Script("PUT", "/repos/octo/hello/actions/permissions",
                {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  RunOutput r = plain("alter", "actions:\n  enabled: true\n  allowed_actions: local_only\n  sha_pinning_required: true\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (insufficient scope: token missing required scope): set actions permissions\n"));
  EXPECT_THAT(rows(r), Not(HasSubstr("actions.allowed_actions = local_only")));
  EXPECT_THAT(rows(r), Not(HasSubstr("actions.sha_pinning_required = true")));
  EXPECT_THAT(rows(r), HasSubstr("no change: actions.enabled (already true)"));
}

TEST_F(ActionsE2ETest, RefusedReadsAreSkipRows) {
  // Sets up two different reasons for skipping: the approval policy is not available on this
  // private repository, while the core permissions cannot be read for lack of scope.
  server.WithModel([](standin::RepoModel& m) { m.repository["private"] = true; });
  server.Script("GET", "/repos/octo/hello/actions/permissions",
                {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  RunOutput r = plain("alter",
                      "actions:\n  enabled: true\n  allowed_actions: selected\n  github_owned_allowed: true\n"
                      "  verified_allowed: true\n  patterns_allowed: []\n"
                      "  fork_pr_contributor_approval:\n    approval_policy: first_time_contributors\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (not available): actions.fork_pr_contributor_approval.approval_policy\n"));
  EXPECT_THAT(rows(r), HasSubstr("would skip (insufficient scope: token missing required scope): actions.enabled\n"));
  // The lists depend on the core permissions too: only that read is scripted to fail, yet the
  // verified switch is skipped for the same reason.
  EXPECT_THAT(rows(r), HasSubstr("would skip (insufficient scope: token missing required scope): actions.verified_allowed\n"));
  EXPECT_THAT(writes(), IsEmpty());
}

}  // namespace
}  // namespace vestak
