/*
 * Tests the policy decision on policies built in memory, without a GitHub client. One test puts
 * single references to pagesActionAllowed, and the other renders the workflow of a generator and
 * compares the whole message of checkPagesWorkflowActions. The reference constants therefore have
 * to equal those in the rendered workflows, commit included.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/pages/pages_actions_policy.hpp"
#include "internal/swatch/pages_workflow.hpp"

namespace vestak::pages {
namespace {

using ::testing::HasSubstr;

// When a pin in the rendered workflow moves, the same reference has to move here, or the lists of
// blocked actions no longer match.
const std::string kCheckout = "actions/checkout@3d3c42e5aac5ba805825da76410c181273ba90b1";
const std::string kConfigure = "actions/configure-pages@45bfe0192ca1faeb007ade9deae92b16b8254a0d";
const std::string kUpload = "actions/upload-pages-artifact@fc324d3547104276b827a68afc52ff2a11cc49c9";
const std::string kDeploy = "actions/deploy-pages@368f82528645a54fb793d4d04e342629a3f51346";
const std::string kRuby = "ruby/setup-ruby@95ef2b042f9d7a56d8268cba8559e2842e2ad01b";

// Builds an enabled policy. Arguments left out stay unset and do not become false, so the cases
// also cover how missing values are read.
model::ActionsSettings policy(std::optional<std::string> allowed, std::optional<bool> owned = std::nullopt,
                              std::optional<bool> verified = std::nullopt,
                              std::optional<std::vector<std::string>> patterns = std::nullopt) {
  model::ActionsSettings p;
  p.Enabled = true;
  p.AllowedActions = std::move(allowed);
  p.GitHubOwnedAllowed = owned;
  p.VerifiedAllowed = verified;
  p.PatternsAllowed = std::move(patterns);
  return p;
}

// Gives the error text for a generator's workflow, or an empty string when nothing is blocked.
// EXPECT is used because the ASSERT macros cannot stand in a function that returns a value;
// value_or lets the call go on after a failed rendering.
std::string blockedBy(const model::ActionsSettings& p, const char* generator) {
  Result<std::string> workflow = swatch::PagesContent(generator, "pages", "main");
  EXPECT_TRUE(workflow.ok());
  return checkPagesWorkflowActions(p, workflow.value_or("")).Message();
}

// Joins the references in the order given and does not sort them, so callers have to list them in
// the order the check reports.
std::string blockedList(const std::vector<std::string>& refs) {
  std::string out = "pages required actions are blocked by the effective Actions policy: ";
  for (size_t i = 0; i < refs.size(); ++i) out += (i ? ", " : "") + refs[i];
  return out;
}

TEST(PagesActionAllowedTest, ThePolicyDecidesEachReference) {
  struct allowCase {
    const char* name;
    model::ActionsSettings policy;
    std::string uses;
    bool allowed;
  };
  // With `all`, the false flags and the empty pattern list have no say. The release tag does not
  // match because references are compared as text and kRuby names a commit. The two cases with a
  // denial and an allowance differ in order alone, and both refuse.
  const allowCase cases[] = {
      {"no policy word", policy(std::nullopt), kCheckout, false},
      {"all", policy("all", false, false, std::vector<std::string>{}), kCheckout, true},
      {"local only", policy("local_only"), kCheckout, false},
      {"selected, GitHub's own", policy("selected", true), kCheckout, true},
      {"selected, not GitHub's own", policy("selected", true), kRuby, false},
      {"selected, verified", policy("selected", false, true), kRuby, true},
      {"selected, verified is not GitHub's own", policy("selected", false, true), kCheckout, false},
      {"a pattern for the owner", policy("selected", false, false, std::vector<std::string>{"ruby/*"}), kRuby, true},
      {"a pattern naming the action", policy("selected", false, false, std::vector<std::string>{"ruby/setup-ruby"}),
       kRuby, true},
      {"a pattern naming a release tag",
       policy("selected", false, false, std::vector<std::string>{"ruby/setup-ruby@v1.321.0"}), kRuby, false},
      {"a denial of the deploy action",
       policy("selected", true, false, std::vector<std::string>{"!actions/deploy-pages"}), kDeploy, false},
      {"a denial first, then an allowance",
       policy("selected", false, false, std::vector<std::string>{"!actions/*", "actions/checkout"}), kCheckout, false},
      {"an allowance first, then a denial",
       policy("selected", false, false, std::vector<std::string>{"actions/checkout", "!actions/*"}), kCheckout, false},
      {"a star across the slash and the at", policy("selected", false, false, std::vector<std::string>{"*"}), kDeploy,
       true},
  };
  for (const allowCase& c : cases) EXPECT_EQ(pagesActionAllowed(c.policy, c.uses), c.allowed) << c.name;
}

// The expected lists are in byte order: the deploy action before the upload action, and `ruby/`
// after `actions/`. Jekyll needs the Ruby action on top of the four that the other two generators
// use, so allowing GitHub's own actions leaves that one blocked.
TEST(PagesActionsCheckTest, BlockedActionsAreListedSortedOnce) {
  EXPECT_EQ(blockedBy(policy("local_only"), "static"), blockedList({kCheckout, kConfigure, kDeploy, kUpload}));
  EXPECT_EQ(blockedBy(policy("local_only"), "hugo"), blockedList({kCheckout, kConfigure, kDeploy, kUpload}));
  EXPECT_EQ(blockedBy(policy("local_only"), "jekyll"), blockedList({kCheckout, kConfigure, kDeploy, kUpload, kRuby}));
  EXPECT_EQ(blockedBy(policy("selected", true, false), "jekyll"), blockedList({kRuby}));
  EXPECT_EQ(blockedBy(policy("selected", true, true), "jekyll"), "");
  EXPECT_EQ(blockedBy(policy("all"), "jekyll"), "");

  // The policy word would let every action run, so the error can come from `Enabled` alone, first
  // false and then unset.
  model::ActionsSettings off = policy("all");
  off.Enabled = false;
  EXPECT_EQ(blockedBy(off, "static"), "pages requires GitHub Actions, but the effective Actions policy disables it");
  off.Enabled.reset();
  EXPECT_EQ(blockedBy(off, "static"), "pages requires GitHub Actions, but the effective Actions policy disables it");
}

}  // namespace
}  // namespace vestak::pages
