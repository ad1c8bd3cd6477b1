#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/pages/pages_homepage.hpp"
#include "internal/pages/pages_preflight.hpp"
#include "internal/pages/pages_test_support.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "internal/stage/stage_test_fixture.hpp"
#include "test/standin/fixture.hpp"

namespace vestak::pages {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Renders a row as field=category [value|before|annotation]: a branch row that goes from (none) to
// main reads "branch=would set [main|(none)|]". An empty part stays visible as nothing between two
// bars.
std::vector<std::string> shape(const std::vector<stage::RepoSettingResult>& rows) {
  std::vector<std::string> out;
  for (const stage::RepoSettingResult& r : rows) {
    out.push_back(r.Field + "=" + std::string(stage::word(r.Category)) + " [" + r.Value + "|" + r.Before + "|" +
                  r.Annotation + "]");
  }
  return out;
}

// A run with no skip rows and with the plan's branch already filled in, as the preflight leaves it
// before the comparison. The repository facts stay absent; the comparisons here do without them.
pagesRun completeRun(gh::PagesState site, gh::PagesEnvironmentState env) {
  pagesRun run;
  run.prepared = std::make_shared<pagesPreparation>();
  run.prepared->Branch = "main";
  run.site = std::move(site);
  run.environment = std::move(env);
  return run;
}

TEST(ComparePagesTest, ANewSiteNeedsEverything) {
  gh::PagesEnvironmentState env;
  env.Missing = env.AddBranch = true;
  env.Branch = "main";
  config::Config cfg = ConfigFrom("pages:\n  enabled: true\n");
  // Four rows and no cname, because the configuration declares none. The empty PagesState gives
  // build_type no earlier value and https_enforced an earlier false.
  EXPECT_THAT(shape(comparePages(cfg, completeRun({}, env))),
              ElementsAre("environment=would set [github-pages||]", "branch=would set [main|(none)|]",
                          "build_type=would set [workflow||]", "https_enforced=would set [true|false|]"));
}

TEST(ComparePagesTest, ALiveSiteIsComparedKeyByKey) {
  gh::PagesState site;
  site.Exists = true;
  site.BuildType = "workflow";
  site.CNAME = "docs.example.org";
  site.HTTPSEnforced = true;
  gh::PagesEnvironmentState env;
  env.Branch = "main";
  EXPECT_THAT(
      shape(comparePages(ConfigFrom("pages:\n  enabled: true\n  cname: docs.example.org\n"), completeRun(site, env))),
      ElementsAre("environment=no change [github-pages|github-pages|]", "branch=no change [main|main|]",
                  "build_type=no change [workflow|workflow|]", "cname=no change [docs.example.org|docs.example.org|]",
                  "https_enforced=no change [true|true|]"));
  // Moving the domain from docs.example.org to new.example.org also makes https_enforced a change,
  // although it is true before and after: the setting is due again with the new domain.
  EXPECT_THAT(
      shape(comparePages(ConfigFrom("pages:\n  enabled: true\n  cname: new.example.org\n"), completeRun(site, env))),
      ElementsAre("environment=no change [github-pages|github-pages|]", "branch=no change [main|main|]",
                  "build_type=no change [workflow|workflow|]", "cname=would set [new.example.org|docs.example.org|]",
                  "https_enforced=would set [true|true|]"));
  site.BuildType = "legacy";
  // Index 2 is build_type, after environment and branch. The live legacy build differs from the
  // wanted workflow, so the row is a change again.
  EXPECT_EQ(comparePages(ConfigFrom("pages:\n  enabled: true\n"), completeRun(site, env))[2].Category, "would set");
}

TEST(ConfirmedPagesResultsTest, OnlyConfirmedChangesStandAfterAFailure) {
  gh::PagesEnvironmentState env;
  env.Missing = env.AddBranch = true;
  config::Config cfg = ConfigFrom("pages:\n  enabled: true\n  cname: docs.example.org\n");
  // Five changes, since the site is new and a cname is declared: environment, branch, build_type,
  // cname and https_enforced.
  std::vector<stage::RepoSettingResult> rows = comparePages(cfg, completeRun({}, env));
  // These operations confirm the first three rows. None of them stands for cname or
  // https_enforced, so the fate of those two depends on whether the apply succeeded.
  std::vector<gh::Operation> applied = {gh::Op(gh::OperationKind::kCreatePagesEnvironment),
                                        gh::Op(gh::OperationKind::kCreatePagesEnvironmentBranchPolicy),
                                        gh::Op(gh::OperationKind::kCreatePages)};
  auto fields = [](const std::vector<stage::RepoSettingResult>& rs) {
    std::vector<std::string> out;
    for (const auto& r : rs) out.push_back(r.Field + "=" + std::string(stage::word(r.Category)));
    return out;
  };
  // After a failure nothing shows that the two unconfirmed settings were written, so their rows
  // go; the call below, told of a success, keeps both as "no change".
  EXPECT_THAT(fields(confirmedPagesResults(rows, applied, false)),
              ElementsAre("environment=would set", "branch=would set", "build_type=would set"));
  EXPECT_THAT(fields(confirmedPagesResults(rows, applied, true)),
              ElementsAre("environment=would set", "branch=would set", "build_type=would set", "cname=no change",
                          "https_enforced=no change"));
}

TEST(PagesErrorResultsTest, TypedRefusalsBecomeOneRow) {
  auto scope = std::make_shared<gh::ErrInsufficientScope>();
  auto setup = std::make_shared<gh::ErrSetupSkipped>();
  setup->reason = gh::kSetupNotAvailable;
  struct errorCase {
    Error err;
    std::string row;
  };
  // The first case wraps the typed error to show that it is still found beneath a prefix, and that
  // the prefix does not reach the row. In the other two the annotation is the reason the error
  // carries.
  const errorCase cases[] = {
      {Error::Wrap("fetch pages: ", Error(scope)),
       "enabled=would skip (insufficient scope) [||token missing required scope]"},
      {Error(setup), "enabled=would skip [||not available]"},
      {Error::Make<gh::ErrPagesPending>("https certificate pending"),
       "enabled=would skip [||https certificate pending]"},
  };
  for (const errorCase& c : cases) {
    pagesErrorRows out = pagesErrorResults(c.err);
    EXPECT_FALSE(out.err);
    EXPECT_THAT(shape(out.value), ElementsAre(c.row));
    EXPECT_EQ(out.value[0].Section, "pages");
  }
  // An untyped error comes back as it went in and without a row, so the caller can stop on it
  // instead of reporting a skip.
  pagesErrorRows other = pagesErrorResults(Error::New("boom"));
  EXPECT_THAT(other.value, IsEmpty());
  EXPECT_EQ(other.err.Message(), "boom");
}

TEST(PagesPendingGuidanceTest, TheReasonChoosesTheLine) {
  struct guidanceCase {
    std::string cname;
    std::string reason;
    std::string line;
  };
  // The reason picks the kind of advice and the domain its details. Counting dots would not find
  // the apex: docs.example.org and example.co.uk both have two, yet the first gets the CNAME line
  // and the second the apex line.
  const guidanceCase cases[] = {
      {"docs.example.org", "domain ownership verification pending",
       "pages: verify docs.example.org with the TXT record shown in account Pages settings "
       "(https://github.com/settings/pages) or organisation Pages settings "
       "(https://github.com/organizations/octo/settings/pages), then rerun vestak alter\n"},
      {"docs.example.org", "The domain does not resolve to the GitHub Pages server",
       "pages: point docs.example.org by CNAME to octo.github.io\n"},
      {"example.co.uk", "DNS check failed",
       "pages: configure the apex domain with https://docs.github.com/en/pages/configuring-a-custom-domain-for-your-"
       "github-pages-site/managing-a-custom-domain-for-your-github-pages-site\n"},
      {"docs.example.co.uk", "domain does not resolve", "pages: point docs.example.co.uk by CNAME to octo.github.io\n"},
      {"docs.example.org", "https certificate pending",
       "pages: wait for the HTTPS certificate, then rerun vestak alter\n"},
  };
  for (const guidanceCase& c : cases) {
    config::Config cfg = ConfigFrom("pages:\n  enabled: true\n  cname: " + c.cname + "\n");
    platform::StringWriter err;
    stage::RepoTarget target;
    // The owner ends up both in the organisation settings address and in octo.github.io, the
    // target of the CNAME line.
    target.Owner = "octo";
    target.Stderr = &err;
    pagesPendingGuidance(cfg, gh::PagesState{}, gh::ErrPagesPending(c.reason), target);
    EXPECT_EQ(err.str(), c.line) << c.reason;
  }
}

// The repository's own page is on the public host here, as the cases
// name it, while the client still talks to the stand-in.
class PagesHomepageTest : public stage::StandinStageTest {
 protected:
  void SetUp() override {
    StandinStageTest::SetUp();
    // Cleared after the base set-up, so that nothing written there by the base can stand.
    target.Host.clear();
  }
  // Runs the homepage step once against the given live homepage. The site comes in by value, so
  // the step gets a pointer to a copy and one call cannot change the site of the next.
  Result<std::vector<stage::RepoSettingResult>> run(stage::ApplyMode mode, const std::string& homepage,
                                                    gh::PagesState site,
                                                    const std::string& yaml = "pages:\n  enabled: true\n") {
    config::Config cfg = ConfigFrom(yaml);
    gh::PagesRepositoryState repo;
    repo.Homepage = homepage;
    return processPagesHomepage(cfg, mode, &repo, &site, target);
  }
};

TEST_F(PagesHomepageTest, OnlyTheRepositorysOwnPageMovesToTheSite) {
  gh::PagesState site;
  site.Exists = true;
  site.HTMLURL = "https://octo.github.io/hello/";
  struct homeCase {
    std::string homepage;
    std::vector<std::string> rows;
  };
  // The repository's own page is moved with or without a closing slash. The match is
  // case-sensitive, so Octo in place of octo leaves the homepage alone, as do an empty homepage, a
  // foreign address and the site's own address.
  const homeCase cases[] = {
      {"", {}},
      {"https://github.com/octo/hello",
       {"homepage=would set [https://octo.github.io/hello/|https://github.com/octo/hello|]"}},
      {"https://github.com/octo/hello/",
       {"homepage=would set [https://octo.github.io/hello/|https://github.com/octo/hello/|]"}},
      {"https://github.com/Octo/hello", {}},
      {"https://example.org", {}},
      {"https://octo.github.io/hello/", {}},
  };
  for (const homeCase& c : cases) {
    Result<std::vector<stage::RepoSettingResult>> rows = run(stage::ApplyMode::ModePreview, c.homepage, site);
    ASSERT_TRUE(rows.ok()) << rows.error().Message();
    EXPECT_EQ(shape(*rows), c.rows) << c.homepage;
  }
  EXPECT_THAT(*run(stage::ApplyMode::ModePreview, "https://github.com/octo/hello", site,
                   "repository:\n  homepage: https://example.org\npages:\n  enabled: true\n"),
              IsEmpty())
      << "a declared homepage belongs to the repository settings";
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(PagesHomepageTest, TheSitesAddressIsWrittenOnceKnown) {
  // The site exists but has neither an HTMLURL nor a CNAME, so there is no address to move to. A
  // preview says so in a skip row, while an apply returns no row.
  gh::PagesState site;
  site.Exists = true;
  EXPECT_THAT(shape(*run(stage::ApplyMode::ModePreview, "https://github.com/octo/hello", site)),
              ElementsAre("homepage=would skip [||after Pages reports its URL]"));
  EXPECT_THAT(*run(stage::ApplyMode::ModeApply, "https://github.com/octo/hello", site), IsEmpty());

  // A custom domain is enough while HTMLURL is still empty: the address is built from it with
  // https in front and a slash at the end.
  site.CNAME = "docs.example.org";
  Result<std::vector<stage::RepoSettingResult>> applied =
      run(stage::ApplyMode::ModeApply, "https://github.com/octo/hello", site);
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  EXPECT_THAT(shape(*applied),
              ElementsAre("homepage=would set [https://docs.example.org/|https://github.com/octo/hello|]"));
  // One request in all, so the earlier apply without an address sent none. The body names only the
  // homepage, which leaves the repository's other settings as they are.
  ASSERT_EQ(server.Requests("PATCH", "/repos/octo/hello").size(), 1u);
  EXPECT_EQ(server.Requests("PATCH", "/repos/octo/hello")[0].body, R"({"homepage":"https://docs.example.org/"})");

  // From here the server refuses the PATCH for lack of admin rights. The result is still ok,
  // because the refusal comes back as a single row that names the operation and leaves the field
  // empty.
  server.Script("PATCH", "/repos/octo/hello", {{403, {}, R"({"message":"Must have admin rights to Repository."})"}});
  Result<std::vector<stage::RepoSettingResult>> refused =
      run(stage::ApplyMode::ModeApply, "https://github.com/octo/hello", site);
  ASSERT_TRUE(refused.ok()) << refused.error().Message();
  ASSERT_EQ(refused->size(), 1u);
  EXPECT_EQ((*refused)[0].Category, "would skip (insufficient scope)");
  EXPECT_EQ((*refused)[0].Operation.kind, gh::OperationKind::kPatchRepoSettings);
  EXPECT_EQ((*refused)[0].Field, "");
}

TEST(PagesDefaultBranch, TheStagesAfterThePreflightLearnWhatItRead) {
  using Known = stage::DefaultBranchRead::Known;
  // Without a run nobody asked for the branch, which callers can tell apart from a refusal and
  // from an empty answer.
  EXPECT_EQ(pagesDefaultBranch(nullptr).known, Known::NotAsked);

  pagesRun read;
  read.repositoryDefaultBranch = "pages-main";
  stage::DefaultBranchRead answered = pagesDefaultBranch(&read);
  EXPECT_EQ(answered.known, Known::Answered);
  EXPECT_EQ(answered.branch, "pages-main");

  // A refusal that kept no facts says so; one that kept them lends them.
  pagesRun refused;
  refused.skipped.push_back(stage::RepoSettingResult{});
  EXPECT_EQ(pagesDefaultBranch(&refused).known, Known::Refused);
  refused.repositoryDefaultBranch = "kept";
  EXPECT_EQ(pagesDefaultBranch(&refused).branch, "kept");

  // An answer without a branch is still an answer: the stage that needs
  // the branch names what is missing.
  pagesRun empty;
  // Neither a branch nor a skip row is set here, and the empty skip list decides: with a row in it
  // the same call reports Refused.
  EXPECT_EQ(pagesDefaultBranch(&empty).known, Known::Answered);
  EXPECT_EQ(pagesDefaultBranch(&empty).branch, "");
}

}  // namespace
}  // namespace vestak::pages
