// The branch ruleset of `vestak baste` and `vestak alter`, run as a user
// runs them against the stand-in GitHub server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/ruleset_model.hpp"
#include "test/support/ruleset_config.hpp"
#include "test/support/standin_run.hpp"

namespace vestak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using testsupport::RunOutput;

const char* const kRuleset = testsupport::kCompleteRuleset;

using RulesetE2ETest = testsupport::StandinRunTest;

TEST_F(RulesetE2ETest, CreatesTheRulesetOnceAndThenLeavesItAlone) {
  server.WithModel([](standin::RepoModel& m) {
    m.settings = standin::DefaultRepoSettingsState();
    // The seeded ruleset shares the declared name but belongs to an organisation, so matching by
    // name alone would lose the expected POST.
    m.settings["rulesets"] = {standin::RepositoryRuleset(9, {{"name", "Vestak"}, {"source_type", "Organization"}})};
  });
  RunOutput preview = plain("baste", kRuleset);
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(rows(preview), HasSubstr("would set: ruleset.enforcement = active\n"));
  EXPECT_THAT(writes(), IsEmpty());

  RunOutput r = plain("alter", kRuleset);
  ASSERT_EQ(r.status, 0) << r.err;
  auto posts = server.Requests("POST", "/repos/octo/hello/rulesets");
  ASSERT_THAT(posts, SizeIs(1)) << "an organisation's ruleset of the same name is not the owned one";
  EXPECT_THAT(writes(), SizeIs(1));
  nlohmann::json body = nlohmann::json::parse(posts[0].body);
  EXPECT_EQ(body["name"], "Vestak");
  EXPECT_EQ(body["target"], "branch");
  EXPECT_EQ(body["rules"].size(), 4u) << body.dump();
  EXPECT_EQ(body["rules"][0]["type"], "deletion");
  // Object keys are dumped in sorted order, so comparing text does not depend on the order in
  // which they were sent.
  EXPECT_EQ(body["rules"][3]["parameters"]["required_status_checks"].dump(),
            R"([{"context":"ci","integration_id":15368}])");

  // Without this the POST of the first `alter` would still count as a write of the second.
  server.ClearLog();
  RunOutput again = plain("alter", kRuleset);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(writes(), IsEmpty());
  EXPECT_THAT(rows(again), HasSubstr("no change: ruleset.bypass_actors (already RepositoryRole 5 (always))"));
  EXPECT_THAT(rows(again), Not(HasSubstr("would set")));
}

TEST_F(RulesetE2ETest, OneChangedRuleIsOneRowAndOneWholeWrite) {
  ASSERT_EQ(plain("alter", kRuleset).status, 0);
  int64_t id = 0;
  server.WithModel([&](standin::RepoModel& m) {
    // This is a reference into the model, so assigning its rules below changes what the server
    // answers next. The id is copied out because the PUT path needs it.
    nlohmann::json& owned = m.settings["rulesets"][0];
    id = owned["id"];
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& rule : owned["rules"]) {
      if (rule["type"] != "non_fast_forward") kept.push_back(rule);
    }
    owned["rules"] = kept;  // someone allowed force pushes by hand
  });
  server.ClearLog();
  RunOutput preview = plain("baste", kRuleset);
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(rows(preview), HasSubstr("would set: ruleset.rules.non_fast_forward = true\n"));
  std::string shown = rows(preview);
  size_t wouldSet = 0;
  // Counts every "would set:" row, since the substring check above would also pass with further,
  // unwanted rows.
  for (size_t at = shown.find("would set:"); at != std::string::npos; at = shown.find("would set:", at + 1)) wouldSet++;
  EXPECT_EQ(wouldSet, 1u) << shown;

  RunOutput r = plain("alter", kRuleset);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string put = "/repos/octo/hello/rulesets/" + std::to_string(id);
  auto puts = server.Requests("PUT", put);
  ASSERT_THAT(puts, SizeIs(1));
  EXPECT_THAT(writes(), SizeIs(1));
  nlohmann::json body = nlohmann::json::parse(puts[0].body);
  // Three rules were left in the model, so four in the body means those three plus the restored
  // one.
  EXPECT_EQ(body["rules"].size(), 4u) << "the whole ruleset is written, not just the changed rule";
  EXPECT_EQ(body["bypass_actors"].dump(), R"([{"actor_id":5,"actor_type":"RepositoryRole","bypass_mode":"always"}])");
}

TEST_F(RulesetE2ETest, RefusedListIsSkipRowsForTheDeclaredKeys) {
  // The refusal comes at the read, before it is known whether the ruleset exists, and no write may
  // follow.
  server.Script("GET", "/repos/octo/hello/rulesets", {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  RunOutput r = plain("alter", kRuleset);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (not available): ruleset.enforcement\n"));
  EXPECT_THAT(rows(r), HasSubstr("would skip (not available): ruleset.rules.pull_request.parameters.allowed_merge_methods\n"));
  EXPECT_THAT(rows(r), Not(HasSubstr("ruleset.rules.code_scanning.parameters"))) << "a disabled rule's parameters give no row";
  EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(RulesetE2ETest, RefusedWriteIsSkipRowsAndTheRunGoesOn) {
  // Here the list is readable and the creation is refused. The label added to the config shows
  // that a later stage still does its work.
  server.Script("POST", "/repos/octo/hello/rulesets", {{403, {}, R"({"message":"Upgrade to GitHub Pro"})"}});
  RunOutput r = plain("alter", std::string(kRuleset) + "labels:\n  - name: x\n    color: 000000\n    description: X\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (not available): ruleset.rules.deletion\n"));
  EXPECT_THAT(rows(r), HasSubstr("label.x = #000000"));
}

}  // namespace
}  // namespace vestak
