#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/errors.hpp"
#include "internal/gh/pages.hpp"
#include "internal/gh/read_reuse.hpp"
#include "internal/gh/standin_client_fixture.hpp"
#include "test/standin/actions_model.hpp"

namespace vestak::gh {
namespace {

using standin::Response;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each path extends the one before it. The same strings script the answers and build the expected
// log entries.
const std::string kRepo = "/repos/octo/hello";
const std::string kPages = kRepo + "/pages";
const std::string kEnv = kRepo + "/environments/github-pages";
const std::string kPolicies = kEnv + "/deployment-branch-policies";

class PagesClientTest : public StandinClientTest {
 protected:
  // The assertion ends only seed() itself when the server refuses the state; the calling test runs
  // on, so a later failure may have its cause here.
  void seed(const nlohmann::json& pages) { ASSERT_FALSE(server.Seed({{"pages", pages}})); }
  // Turns the operations into plain numbers in the order they were applied, so that ElementsAre
  // checks both the kinds and their sequence.
  static std::vector<int> kinds(const std::vector<Operation>& ops) {
    std::vector<int> out;
    for (const Operation& op : ops) out.push_back(int(op.kind));
    return out;
  }
};

// The repository body the reads decode. The role comes from the two permission flags, while the
// token's scopes travel in a header that each caller scripts itself. Passing an empty branch gives
// the answer that must be refused for its missing default_branch.
std::string repoAnswer(bool isPrivate, bool admin, bool maintain, const std::string& branch = "main") {
  return nlohmann::json{{"private", isPrivate},
                        {"default_branch", branch},
                        {"homepage", "https://example.org"},
                        {"permissions", {{"admin", admin}, {"maintain", maintain}}}}
      .dump();
}

// Write access needs the scope "repo" together with admin or maintain; admin access needs "repo"
// and admin. The table varies one side at a time, then the single calls below check the error
// types and the order in which refusals win.
TEST_F(PagesClientTest, TheRepositoryReadProvesAccessFromScopesAndRole) {
  struct accessCase {
    const char* name;
    std::string scopes;
    bool isPrivate, admin, maintain;
    bool write, adminAccess;
    std::string error;
  };
  const std::string unproved =
      "fetch pages repository: pages write access is not proved by granted token scopes and repository role";
  // Scopes are matched as whole entries after trimming: " workflow ,repo" counts, "public_repo"
  // does not. The private row has full access and still gets an error, so that refusal does not
  // depend on the role.
  const accessCase cases[] = {
      {"admin with repo", "repo, workflow", false, true, false, true, true, ""},
      {"maintainer with repo", " workflow ,repo", false, false, true, true, false, ""},
      {"admin without repo", "workflow, public_repo", false, true, true, false, false, unproved},
      {"no scopes header", "", false, true, true, false, false, unproved},
      {"writer", "repo", false, false, false, false, false, unproved},
      {"private", "repo", true, true, true, true, true, "fetch pages repository: not available (HTTP 0)"},
  };
  for (const accessCase& c : cases) {
    server.Script("GET", kRepo, {{200, {{"X-OAuth-Scopes", c.scopes}}, repoAnswer(c.isPrivate, c.admin, c.maintain)}});
    PagesRepositoryRead read = ReadPagesRepository(*client, "octo", "hello");
    // The state must be there even in the rows that expect an error, because the read hands back
    // both. The assertion also guards the dereferences below.
    ASSERT_TRUE(read.value) << c.name;
    EXPECT_EQ(read.value->DefaultBranch, "main") << c.name;
    EXPECT_EQ(read.value->Homepage, "https://example.org") << c.name;
    EXPECT_EQ(read.value->WriteAccess, c.write) << c.name;
    EXPECT_EQ(read.value->AdminAccess, c.adminAccess) << c.name;
    // A row without an error expects an empty message, which is what an unset Error gives.
    EXPECT_EQ(read.err.Message(), c.error) << c.name;
  }
  // No scopes header is sent, so access is unproved as well, yet the answer is ErrSetupSkipped:
  // being private takes precedence over missing access.
  server.Script("GET", kRepo, {{200, {}, repoAnswer(true, true, true)}});
  EXPECT_TRUE(ReadPagesRepository(*client, "octo", "hello").err.Is<ErrSetupSkipped>());
  server.Script("GET", kRepo, {{200, {{"X-OAuth-Scopes", "workflow"}}, repoAnswer(false, true, true)}});
  EXPECT_TRUE(ReadPagesRepository(*client, "octo", "hello").err.Is<ErrInsufficientScope>());
  // Access is unproved here too, but the message names the missing branch. A body that cannot be
  // used is refused first, and without any state beside the error.
  server.Script("GET", kRepo, {{200, {}, repoAnswer(false, true, true, "")}});
  PagesRepositoryRead noBranch = ReadPagesRepository(*client, "octo", "hello");
  EXPECT_EQ(noBranch.err.Message(), "pages repository response is missing default_branch");
  EXPECT_FALSE(noBranch.value);
  server.Script("GET", kRepo, {{403, {}, R"({"message":"Forbidden"})"}});
  PagesRepositoryRead refused = ReadPagesRepository(*client, "octo", "hello");
  EXPECT_TRUE(refused.err.Is<ErrInsufficientScope>());
  EXPECT_THAT(refused.err.Message(), ::testing::StartsWith("fetch pages repository: "));
}

// Follows a site from absent to finished: the read reports it missing, the first apply creates it
// and enforces HTTPS, and a second apply on the resulting state has nothing left to do.
TEST_F(PagesClientTest, AMissingSiteIsCreatedAsAWorkflowBuildAndHTTPSEnforced) {
  Result<PagesState> none = ReadPages(*client, "octo", "hello", true);
  ASSERT_TRUE(none.ok()) << none.error().Message();
  EXPECT_FALSE(none->Exists);
  EXPECT_TRUE(ReadPages(*client, "octo", "hello", false).error().Is<ErrInsufficientScope>())
      << "a 404 without absentOn404 is a refusal";

  PagesApplyOutcome applied = ApplyPages(*client, "octo", "hello", &*none, std::nullopt);
  ASSERT_FALSE(applied.err) << applied.err.Message();
  // Kind 38 is the creation and 41 the HTTPS step, in the same order as the two writes below. No
  // domain is declared, so there is nothing to wait for between them.
  EXPECT_THAT(kinds(applied.result.applied), ElementsAre(38, 41));
  EXPECT_THAT(writes(), ElementsAre("POST " + kPages + " {\"build_type\":\"workflow\"}",
                                    "PUT " + kPages + " {\"https_enforced\":true}"));
  EXPECT_TRUE(applied.site.HTTPSEnforced);
  EXPECT_EQ(applied.site.HTMLURL, "https://octo.github.io/hello/");

  server.ClearLog();
  // Feeds back the state the first apply returned. This holds only if that state was updated by
  // the writes; the old one would still say that the site does not exist.
  PagesApplyOutcome again = ApplyPages(*client, "octo", "hello", &applied.site, std::nullopt);
  ASSERT_FALSE(again.err) << again.err.Message();
  EXPECT_THAT(writes(), IsEmpty());
  EXPECT_THAT(again.result.applied, IsEmpty());
}

// When creation fails because a site is already there, the apply reads that site and goes on from
// it. Both a 409 and a 422 whose message says the site already exists count as this conflict;
// another 422 stays an error.
TEST_F(PagesClientTest, ACreationConflictReadsTheSiteAgain) {
  for (Response conflict : {Response{409, {}, R"({"message":"GitHub Pages is already enabled."})"},
                            Response{422, {}, R"({"message":"Pages site Already Exists for this repository"})"}}) {
    // Seeded in each round, because the apply of the round before has switched the build to
    // workflow and the legacy one must be back.
    seed({{"site",
           {{"build_type", "legacy"}, {"html_url", "https://octo.github.io/hello/"}, {"https_enforced", true}}}});
    server.Script("POST", kPages, {conflict});
    // A null state is refused with its own message. Asking for a creation takes a real PagesState
    // whose Exists is false, as in the next call.
    PagesApplyOutcome out = ApplyPages(*client, "octo", "hello", nullptr, std::nullopt);
    EXPECT_EQ(out.err.Message(), "pages state is required");
    PagesState missing;
    out = ApplyPages(*client, "octo", "hello", &missing, std::nullopt);
    ASSERT_FALSE(out.err) << out.err.Message();
    // Only the switch of the build type is reported: the failed creation is not counted as 38, and
    // HTTPS was already enforced, so no 41 follows.
    EXPECT_THAT(kinds(out.result.applied), ElementsAre(39)) << "the legacy build is switched";
  }
  server.Script("POST", kPages, {{422, {}, R"({"message":"Validation Failed"})"}});
  PagesState missing;
  EXPECT_THAT(ApplyPages(*client, "octo", "hello", &missing, std::nullopt).err.Message(),
              ::testing::StartsWith("create pages: HTTP 422: Validation Failed"));
}

// Takes one site through three domain changes: a new domain that waits for verification, a cleared
// domain that waits for the certificate, and a domain GitHub refuses for now. Each ends in
// ErrPagesPending with a different reason.
TEST_F(PagesClientTest, ADeclaredDomainIsSetOrClearedThenHTTPSWaitsForGitHub) {
  seed({{"site",
         {{"build_type", "workflow"},
          {"cname", "old.example.org"},
          {"html_url", "https://old.example.org/"},
          {"https_enforced", true}}},
        {"certificate", "new"},
        {"domain_state", "pending"}});
  Result<PagesState> site = ReadPages(*client, "octo", "hello", true);
  ASSERT_TRUE(site.ok());
  PagesApplyOutcome out = ApplyPages(*client, "octo", "hello", &*site, std::string("docs.example.org"));
  // Both the domain and the certificate are unfinished here, and the message names the domain, so
  // verification is checked first.
  EXPECT_EQ(out.err.Message(), "pages: domain ownership verification pending");
  ASSERT_TRUE(out.err.Is<ErrPagesPending>());
  // The domain change is reported as kind 40 although the call ends in an error, and the returned
  // site already carries the new name. A caller must therefore read the result even when err is
  // set.
  EXPECT_THAT(kinds(out.result.applied), ElementsAre(40));
  EXPECT_EQ(out.site.CNAME, "docs.example.org");

  seed({{"domain_state", "verified"}});
  server.ClearLog();
  // An empty string is a declaration to clear the domain and is sent as null; std::nullopt would
  // leave the domain alone.
  out = ApplyPages(*client, "octo", "hello", &out.site, std::string(""));
  EXPECT_THAT(writes(), ElementsAre("PUT " + kPages + " {\"cname\":null}"));
  EXPECT_EQ(out.err.Message(), "pages: https certificate pending") << "the new certificate is not yet approved";

  server.Script("PUT", kPages,
                {{422, {}, R"({"message":"The domain does not resolve to the GitHub Pages server\u0007."})"}});
  out = ApplyPages(*client, "octo", "hello", &out.site, std::string("new.example.org"));
  ASSERT_TRUE(out.err.Is<ErrPagesPending>()) << out.err.Message();
  EXPECT_EQ(out.err.As<ErrPagesPending>()->reason, "The domain does not resolve to the GitHub Pages server .");
}

// A wildcard is compared with "*." and what follows the host's first dot. "docs.example.org" gives
// "*.example.org" and matches; "example.org" gives "*.org" and "a.docs.example.org" gives
// "*.docs.example.org", which do not. An empty host is not covered even by an equal empty entry.
TEST(PagesCertificateTest, AWildcardCoversOneLabelBelowItsDomain) {
  EXPECT_TRUE(pagesCertificateCovers({"Docs.Example.org"}, "docs.example.ORG"));
  EXPECT_TRUE(pagesCertificateCovers({"*.example.org"}, "docs.example.org"));
  EXPECT_FALSE(pagesCertificateCovers({"*.example.org"}, "example.org"));
  EXPECT_FALSE(pagesCertificateCovers({"*.example.org"}, "a.docs.example.org"));
  EXPECT_FALSE(pagesCertificateCovers({""}, ""));
  EXPECT_FALSE(pagesCertificateCovers({}, "docs.example.org"));
}

// Covers the path from a missing environment to a finished one, and the refusals before it: no
// proved access, an empty branch and a null preflight state.
TEST_F(PagesClientTest, AMissingEnvironmentIsCreatedWithTheBranchPolicy) {
  Result<PagesEnvironmentState> unproved = ReadPagesEnvironment(*client, "octo", "hello", "main", false);
  ASSERT_TRUE(unproved.error().Is<ErrInsufficientScope>()) << "a 404 without admin access is a refusal";
  // The refusal carries kind 42, not the 44 or 45 of a needed write: without admin access a 404
  // does not prove that the environment is missing.
  EXPECT_EQ(int(unproved.error().As<ErrInsufficientScope>()->operation.kind), 42);
  EXPECT_EQ(ReadPagesEnvironment(*client, "octo", "hello", "", true).error().Message(),
            "checking github-pages environment: branch is empty");

  Result<PagesEnvironmentState> missing = ReadPagesEnvironment(*client, "octo", "hello", "main", true);
  ASSERT_TRUE(missing.ok()) << missing.error().Message();
  EXPECT_TRUE(missing->Missing);
  // A new environment has no policies yet, so a missing one needs the branch policy as well.
  EXPECT_TRUE(missing->AddBranch);
  EXPECT_EQ(ApplyPagesEnvironment(*client, "octo", "hello", nullptr).err.Message(),
            "applying github-pages environment: preflight is unavailable");

  server.ClearLog();
  PagesEnvironmentApply applied = ApplyPagesEnvironment(*client, "octo", "hello", &*missing);
  ASSERT_FALSE(applied.err) << applied.err.Message();
  // The order matters: the policy is posted below the environment's own path, and the environment
  // is first set to custom policies, under which the list of names applies.
  EXPECT_THAT(kinds(applied.value.applied), ElementsAre(44, 45));
  EXPECT_THAT(writes(), ElementsAre("PUT " + kEnv +
                                        " {\"deployment_branch_policy\":{\"custom_branch_policies\":true,"
                                        "\"protected_branches\":false}}",
                                    "POST " + kPolicies + " {\"name\":\"main\",\"type\":\"branch\"}"));
  Result<PagesEnvironmentState> done = ReadPagesEnvironment(*client, "octo", "hello", "main", true);
  ASSERT_TRUE(done.ok()) << done.error().Message();
  EXPECT_FALSE(done->Missing);
  EXPECT_FALSE(done->AddBranch);
}

// The two flags of the policy choose the case. A null policy lets every branch deploy; custom
// policies need an entry for the branch; protected branches need the branch to be protected. Both
// flags true, or one of them absent, is refused as incompatible.
TEST_F(PagesClientTest, TheBranchPolicyDecidesWhatTheEnvironmentNeeds) {
  struct policyCase {
    const char* name;
    nlohmann::json policy;
    nlohmann::json policies;
    bool addBranch;
    std::string error;
  };
  // An entry counts only when name and type both match, so a tag called "main" still leaves the
  // branch to be added. A repeated id makes the whole list invalid, even though neither entry is
  // the branch looked for.
  const policyCase cases[] = {
      {"every branch", nullptr, nlohmann::json::array(), false, ""},
      {"custom with the branch",
       {{"protected_branches", false}, {"custom_branch_policies", true}},
       {{{"id", 1}, {"name", "main"}, {"type", "branch"}}},
       false,
       ""},
      {"custom with only a tag",
       {{"protected_branches", false}, {"custom_branch_policies", true}},
       {{{"id", 1}, {"name", "main"}, {"type", "tag"}}},
       true,
       ""},
      {"custom with duplicate ids",
       {{"protected_branches", false}, {"custom_branch_policies", true}},
       {{{"id", 1}, {"name", "a"}, {"type", "branch"}}, {{"id", 1}, {"name", "b"}, {"type", "branch"}}},
       false,
       "decoding github-pages branch policies: invalid or duplicate entry"},
      {"protected only, unprotected branch",
       {{"protected_branches", true}, {"custom_branch_policies", false}},
       nlohmann::json::array(),
       false,
       "github-pages environment requires a protected branch: \"main\" is not eligible"},
      {"both",
       {{"protected_branches", true}, {"custom_branch_policies", true}},
       nlohmann::json::array(),
       false,
       "checking github-pages environment: incompatible branch protection"},
      {"half",
       {{"protected_branches", false}},
       nlohmann::json::array(),
       false,
       "checking github-pages environment: incompatible branch protection"},
  };
  for (const policyCase& c : cases) {
    seed({{"environment", {{"deployment_branch_policy", c.policy}}}, {"policies", c.policies}});
    Result<PagesEnvironmentState> read = ReadPagesEnvironment(*client, "octo", "hello", "main", true);
    if (!c.error.empty()) {
      EXPECT_EQ(read.error().Message(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().Message();
    EXPECT_FALSE(read->Missing) << c.name;
    EXPECT_EQ(read->AddBranch, c.addBranch) << c.name;
  }
  seed({{"environment",
         {{"deployment_branch_policy", {{"protected_branches", false}, {"custom_branch_policies", true}}}}},
        {"policies", nlohmann::json::array()}});
  // The environment exists but lacks the branch, so a write would be needed. The read itself
  // refuses this without admin access, before an apply is tried.
  Result<PagesEnvironmentState> unproved = ReadPagesEnvironment(*client, "octo", "hello", "main", false);
  EXPECT_EQ(unproved.error().Message(),
            "create pages environment branch policy: github-pages environment writes require proved admin access");
  seed({{"environment",
         {{"deployment_branch_policy", {{"protected_branches", true}, {"custom_branch_policies", false}}}}},
        {"branches", {{"main", {{"protected", true}}}}}});
  // The same policy that failed in the table passes once the server reports "main" as protected.
  EXPECT_TRUE(ReadPagesEnvironment(*client, "octo", "hello", "main", true).ok());
}

// The list counts as read only when the gathered entries reach total_count; a short list could
// otherwise make a present branch look absent.
TEST_F(PagesClientTest, BranchPoliciesAreReadPageByPageAndMustAddUp) {
  nlohmann::json many = nlohmann::json::array();
  for (int i = 1; i <= 150; ++i) many.push_back({{"id", i}, {"name", "b" + std::to_string(i)}, {"type", "branch"}});
  // "main" is entry 151, so it lies on the second page, which holds entries 101 to 151. Stopping
  // after the first 100 would wrongly set AddBranch.
  many.push_back({{"id", 999}, {"name", "main"}, {"type", "branch"}});
  seed({{"environment",
         {{"deployment_branch_policy", {{"protected_branches", false}, {"custom_branch_policies", true}}}}},
        {"policies", many}});
  server.Script(
      "GET", kPolicies,
      {{200,
        {{"Link", "<https://" + server.host() + "/api/v3" + kPolicies + "?page=2>; rel=\"next\""}},
        nlohmann::json{{"total_count", 151}, {"branch_policies", nlohmann::json(many.begin(), many.begin() + 100)}}
            .dump()},
       {200,
        {},
        nlohmann::json{{"total_count", 151}, {"branch_policies", nlohmann::json(many.begin() + 100, many.end())}}
            .dump()}});
  Result<PagesEnvironmentState> read = ReadPagesEnvironment(*client, "octo", "hello", "main", true);
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_FALSE(read->AddBranch);
  EXPECT_EQ(server.Requests("GET", kPolicies).size(), 2u);

  // Three policies are announced, one arrives and the next answer is empty, so the read gives up
  // with an error instead of deciding on a partial list.
  server.Script("GET", kPolicies,
                {{200, {}, R"({"total_count":3,"branch_policies":[{"id":1,"name":"a","type":"branch"}]})"},
                 {200, {}, R"({"total_count":3,"branch_policies":[]})"}});
  EXPECT_EQ(ReadPagesEnvironment(*client, "octo", "hello", "main", true).error().Message(),
            "reading github-pages branch policies: incomplete collection");
  // Without total_count completeness cannot be checked, so even an empty list is refused.
  server.Script("GET", kPolicies, {{200, {}, R"({"branch_policies":[]})"}});
  EXPECT_EQ(ReadPagesEnvironment(*client, "octo", "hello", "main", true).error().Message(),
            "decoding github-pages branch policies: incomplete response");
}

// A refused POST is not final: the policies are read once more, and finding the branch there turns
// the refusal into success.
TEST_F(PagesClientTest, ABranchPolicyThatAppearedMeanwhileCountsAsDone) {
  seed({{"environment",
         {{"deployment_branch_policy", {{"protected_branches", false}, {"custom_branch_policies", true}}}}}});
  Result<PagesEnvironmentState> read = ReadPagesEnvironment(*client, "octo", "hello", "main", true);
  ASSERT_TRUE(read.ok() && read->AddBranch);
  // Another client adds it between the read and the POST.
  server.Script("POST", kPolicies, {{422, {}, R"({"message":"Validation Failed"})"}});
  // The first answer serves the read before the write and still lacks the branch; the second
  // serves the read after the 422 and has it.
  server.Script("GET", kPolicies,
                {{200, {}, R"({"total_count":0,"branch_policies":[]})"},
                 {200, {}, R"({"total_count":1,"branch_policies":[{"id":7,"name":"main","type":"branch"}]})"}});
  PagesEnvironmentApply out = ApplyPagesEnvironment(*client, "octo", "hello", &*read);
  ASSERT_FALSE(out.err) << out.err.Message();
  // Nothing is reported as applied, because the policy was added by someone else.
  EXPECT_THAT(out.value.applied, IsEmpty());
}

// The run's client repeats earlier answers, so its remembered 404 would lead the apply to create
// an environment that now exists. The apply has to ask the server itself before it writes.
TEST_F(PagesClientTest, TheEnvironmentIsReadAgainPastTheRunsReusedAnswersBeforeAWrite) {
  std::shared_ptr<RESTClient> run = NewReadReusingClient(client);
  Result<PagesEnvironmentState> read = ReadPagesEnvironment(*run, "octo", "hello", "main", true);
  ASSERT_TRUE(read.ok() && read->Missing) << (read.ok() ? "" : read.error().Message());
  // Another client creates it, open to every branch, before the apply.
  seed({{"environment", {{"deployment_branch_policy", nullptr}}}});
  server.ClearLog();
  PagesEnvironmentApply out = ApplyPagesEnvironment(*run, "octo", "hello", &*read);
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_THAT(out.value.applied, IsEmpty());
  // The single GET shows that the server was asked again. With a null policy no list of branches
  // is read, and no write follows.
  EXPECT_THAT(calls(), ElementsAre("GET " + kEnv));
}

}  // namespace
}  // namespace vestak::gh
