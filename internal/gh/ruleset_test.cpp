#include "internal/gh/errors.hpp"
#include "internal/gh/ruleset.hpp"
#include "internal/gh/standin_client_fixture.hpp"
#include "test/standin/ruleset_model.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using namespace model;
using standin::Response;

class RulesetTest : public StandinClientTest {
 protected:
  // Replaces the whole settings state with the defaults plus these rulesets, so a second call in
  // the same test drops what the first one put there.
  void seed(const std::vector<nlohmann::json>& rulesets) {
    server.WithModel([&](standin::RepoModel& m) {
      m.settings = standin::DefaultRepoSettingsState();
      m.settings["rulesets"] = nlohmann::json(rulesets);
    });
  }
  // With the defaults for source and target, the name alone decides whether the entry counts as
  // owned.
  static nlohmann::json ruleset(int64_t id, const std::string& name, const std::string& source = "Repository",
                                const std::string& target = "branch") {
    return standin::RepositoryRuleset(
        id, {{"name", name}, {"source_type", source}, {"target", target}, {"enforcement", "active"}});
  }
};

TEST_F(RulesetTest, FindsTheFirstOwnedBranchRuleset) {
  // Entries 1 to 3 each miss in one way: the case of the name, an organization as source, and a
  // tag target. Both 4 and 5 match, so the expected 4 shows that the first one wins.
  seed({ruleset(1, "vestak"), ruleset(2, "Vestak", "Organization"), ruleset(3, "Vestak", "Repository", "tag"),
        ruleset(4, "Vestak"), ruleset(5, "Vestak")});
  auto read = ReadVestakRuleset(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(read->id, 4);
  ASSERT_TRUE(read->settings.has_value());
  EXPECT_EQ(read->settings->Enforcement, "active");
  auto lists = server.Requests("GET", path("/rulesets"));
  // Exactly one list request is expected at this point, which is why the check stands before the
  // second read below.
  ASSERT_THAT(lists, SizeIs(1));
  EXPECT_EQ(lists[0].query, "per_page=100&includes_parents=false&targets=branch");
  EXPECT_EQ(server.Requests("GET", path("/rulesets/4"))[0].query, "includes_parents=false");

  seed({ruleset(1, "vestak")});
  read = ReadVestakRuleset(*client, "octo", "hello");
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->settings.has_value()) << "the name is compared byte for byte";
  EXPECT_EQ(read->id, 0);
}

TEST_F(RulesetTest, ReadsEveryPartOfTheAnswer) {
  // The answer mixes forms the reader must cope with: a null actor id, a null exclude list, a rule
  // type it does not know, and parameters that are a string. None of them may make the read fail.
  nlohmann::json answer = standin::RepositoryRuleset(
      7, {{"name", "Vestak"},
          {"enforcement", "active"},
          {"bypass_actors", {{{"actor_id", 5}, {"actor_type", "RepositoryRole"}, {"bypass_mode", "always"}},
                             {{"actor_id", nullptr}, {"actor_type", "DeployKey"}, {"bypass_mode", "always"}}}},
          {"conditions", {{"ref_name", {{"include", {"~DEFAULT_BRANCH"}}, {"exclude", nullptr}}}}},
          {"rules", {{{"type", "deletion"}},
                     {{"type", "merge_queue"}, {"parameters", {{"x", 1}}}},
                     {{"type", "pull_request"}, {"parameters", "not an object"}},
                     {{"type", "required_status_checks"},
                      {"parameters", {{"strict_required_status_checks_policy", true},
                                      {"required_status_checks", {{{"context", "ci"}, {"integration_id", 15368}}}}}}}}}});
  seed({answer});
  auto read = ReadVestakRuleset(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  const RulesetSettings& s = *read->settings;
  ASSERT_THAT(*s.BypassActors, SizeIs(2));
  EXPECT_EQ((*s.BypassActors)[0].ActorID, 5);
  // Null and unset are the same in the record, and rulesetBody turns the unset id back into null.
  EXPECT_FALSE((*s.BypassActors)[1].ActorID.has_value());
  EXPECT_EQ(s.Conditions->RefName->Include, std::vector<std::string>{"~DEFAULT_BRANCH"});
  EXPECT_EQ(s.Conditions->RefName->Exclude, std::vector<std::string>{}) << "a null list reads as empty";
  EXPECT_EQ(s.Rules->Deletion, true);
  EXPECT_EQ(s.Rules->Creation, false) << "every rule is present, false when not listed";
  EXPECT_EQ(s.Rules->PullRequest->Enabled, true);
  EXPECT_FALSE(s.Rules->PullRequest->Parameters.has_value()) << "parameters that do not decode are dropped";
  EXPECT_EQ(s.Rules->RequiredStatusChecks->Parameters->StrictRequiredStatusChecksPolicy, true);
  // Inside a rule that is on, a parameter missing from the answer stays unset; it does not become
  // false as an unlisted rule does.
  EXPECT_FALSE(s.Rules->RequiredStatusChecks->Parameters->DoNotEnforceOnCreate.has_value());
  EXPECT_EQ((*s.Rules->RequiredStatusChecks->Parameters->RequiredStatusChecks)[0].IntegrationID, 15368);
  EXPECT_EQ(s.Rules->CodeScanning->Enabled, false);
}

TEST_F(RulesetTest, RefusalsAndAVanishedRuleset) {
  struct Case {
    const char* name;
    // Just this path gets the scripted answer. In the fetch cases the list still comes from the
    // seeded model, so the read gets as far as asking for ruleset 4.
    const char* api_path;
    Response response;
    std::function<void(const Result<OwnedRuleset>&)> check;
  };
  // Builds a check for one expected skip reason. The returned lambda keeps the pointer, which is
  // fine for string literals. An ASSERT inside it leaves the lambda and not the test, so the
  // remaining cases still run.
  auto reason = [](const char* text) {
    return [text](const Result<OwnedRuleset>& r) {
      ASSERT_FALSE(r.ok());
      ASSERT_NE(r.error().As<ErrSetupSkipped>(), nullptr) << r.error().Message();
      EXPECT_EQ(r.error().As<ErrSetupSkipped>()->reason, text);
    };
  };
  std::vector<Case> cases = {
      {"list refused", "/repos/octo/hello/rulesets", kForbiddenAnswer, reason("not available")},
      {"list missing", "/repos/octo/hello/rulesets", kNotFoundAnswer, reason("not available")},
      {"fetch refused", "/repos/octo/hello/rulesets/4", kForbiddenAnswer, reason("not available")},
      {"vanished", "/repos/octo/hello/rulesets/4", kNotFoundAnswer,
       [](const Result<OwnedRuleset>& r) {
         // A 404 on the fetch is a success with nothing found, while a 404 on the list, two cases
         // up, is a refusal.
         ASSERT_TRUE(r.ok()) << r.error().Message();
         EXPECT_FALSE(r->settings.has_value());
         EXPECT_EQ(r->id, 0);
       }},
      {"no bypass actors", "/repos/octo/hello/rulesets/4",
       {200, {}, R"({"id":4,"name":"Vestak","enforcement":"active","bypass_actors":null,"rules":[]})"},
       [](const Result<OwnedRuleset>& r) {
         ASSERT_FALSE(r.ok());
         const auto* scope = r.error().As<ErrInsufficientScope>();
         ASSERT_NE(scope, nullptr);
         // The HTTP request itself went well; the error comes from the null bypass_actors in its
         // body.
         EXPECT_EQ(scope->status_code, 200);
         EXPECT_EQ(r.error().Message(), "fetch ruleset: response omitted bypass_actors; the token cannot manage the ruleset");
       }},
      {"fetch broken", "/repos/octo/hello/rulesets/4", {500, {}, R"({"message":"boom"})"},
       [](const Result<OwnedRuleset>& r) {
         ASSERT_FALSE(r.ok());
         EXPECT_THAT(r.error().Message(), StartsWith("fetch ruleset: HTTP 500: boom"));
       }},
      {"list rate limited", "/repos/octo/hello/rulesets", kRateLimitedAnswer,
       [](const Result<OwnedRuleset>& r) {
         ASSERT_FALSE(r.ok());
         EXPECT_TRUE(r.error().Is<ErrRateLimited>());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seed({ruleset(4, "Vestak")});
    // Scripts from the previous case must not answer for this one, so they are cleared before the
    // new one is set.
    server.ClearScripts();
    server.Script("GET", c.api_path, {c.response});
    c.check(ReadVestakRuleset(*client, "octo", "hello"));
  }
}

TEST_F(RulesetTest, BodyOfASparseDeclaration) {
  RulesetSettings declared;
  declared.Enforcement = "active";
  // With nothing but enforcement declared, each top-level key is still sent, with empty lists for
  // the undeclared parts. Comparing the dumped text also pins the sorted key order.
  EXPECT_EQ(rulesetBody(declared).dump(),
            R"({"bypass_actors":[],"conditions":{"ref_name":{"exclude":[],"include":[]}},"enforcement":"active",)"
            R"("name":"Vestak","rules":[],"target":"branch"})");

  declared.BypassActors = std::vector<RulesetBypassActor>{{std::nullopt, "DeployKey", "always", {}}};
  RulesetRules rules;
  // False here and in CodeScanning below must leave no trace in the rules list; Deletion is the
  // one flag rule expected in it.
  rules.Creation = false;
  rules.Deletion = true;
  rules.RequiredStatusChecks = RulesetStatusChecks{true, RulesetStatusChecksParameters{std::nullopt, std::nullopt,
      std::vector<RulesetStatusCheck>{{"ci", std::nullopt, {}}}, {}}, {}};
  // An enabled rule without parameters is expected to send an empty object, not to omit the
  // member.
  rules.PullRequest = RulesetPullRequest{true, std::nullopt, {}};
  rules.CodeScanning = RulesetCodeScanning{false, std::nullopt, {}};
  declared.Rules = rules;
  nlohmann::json body = rulesetBody(declared);
  EXPECT_EQ(body["bypass_actors"].dump(), R"([{"actor_id":null,"actor_type":"DeployKey","bypass_mode":"always"}])");
  EXPECT_EQ(body["rules"].dump(),
            R"([{"type":"deletion"},{"parameters":{},"type":"pull_request"},)"
            R"({"parameters":{"required_status_checks":[{"context":"ci"}]},"type":"required_status_checks"}])");
}

TEST_F(RulesetTest, WritesCreateOrReplaceAndClassifyRefusals) {
  RulesetSettings declared;
  declared.Enforcement = "active";
  // An Error converts to true when it holds a failure, so ASSERT_FALSE means that the write
  // succeeded.
  ASSERT_FALSE(ApplyRuleset(*client, "octo", "hello", 0, declared));
  ASSERT_FALSE(ApplyRuleset(*client, "octo", "hello", 1, declared));
  EXPECT_THAT(calls(), ElementsAre("POST /repos/octo/hello/rulesets", "PUT /repos/octo/hello/rulesets/1"));

  server.Script("PUT", path("/rulesets/1"), {kForbiddenAnswer});
  Error err = ApplyRuleset(*client, "octo", "hello", 1, declared);
  ASSERT_NE(err.As<ErrSetupSkipped>(), nullptr);
  EXPECT_EQ(err.Message(), "set ruleset: not available (HTTP 403)");

  // A 404 on a write is not a refusal: it keeps its HTTP text and must be neither of the two
  // special error types. On a read of the list the same answer would be "not available".
  server.Script("PUT", path("/rulesets/1"), {kNotFoundAnswer});
  err = ApplyRuleset(*client, "octo", "hello", 1, declared);
  EXPECT_THAT(err.Message(), StartsWith("set ruleset: HTTP 404: Not Found"));
  EXPECT_FALSE(err.Is<ErrSetupSkipped>());
  EXPECT_FALSE(err.Is<ErrInsufficientScope>());
}

}  // namespace
}  // namespace vestak::gh
