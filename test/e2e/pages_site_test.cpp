// The Pages site of `vestak alter` and `vestak baste` against the stand-in
// GitHub server: the source checks before any request, the site, its
// environment and the managed workflow, the pending-domain guidance and
// the Actions policy check. Generated files are checked by the real tools.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/actions_model.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

constexpr const char* kTail = "swatches:\n  - path: .vestak.yml\n    alteration: never\n";

class PagesSiteTest : public testsupport::StandinCloneTest {
 protected:
  // Files a test needs in the same commit, such as site sources, are written before this call. A
  // second call replaces the configuration of the first.
  void commitConfig(const std::string& yaml) {
    // The tail follows the caller's text directly, so that text must end in a newline and must not
    // hold a top-level `swatches` key of its own.
    repo.WriteFile(".vestak.yml", yaml + kTail);
    // A failed ASSERT here leaves only this helper; the calling test goes on and fails at its
    // later checks.
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
  }
  // Nothing is asserted here, since several tests expect status 1. Callers check the status first
  // and print stderr with it.
  RunOutput vestak(const std::vector<std::string>& args) {
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), repo.path());
  }
  /// Every request that writes something below the Pages and environment
  /// addresses, as "METHOD path".
  std::vector<std::string> pagesWrites() const {
    std::vector<std::string> out;
    for (const auto& r : server.Log()) {
      // Both tests are plain substring matches on the path. "/repos/octo/hello/pages" counts, and
      // so does everything below ".../environments/github-pages", such as its branch policies. Log
      // order is kept, which lets callers check the sequence with ElementsAre.
      bool pages =
          r.api_path.find("/pages") != std::string::npos || r.api_path.find("/environments/") != std::string::npos;
      if (pages && r.method != "GET") out.push_back(r.method + " " + r.api_path);
    }
    return out;
  }
  /// The outcome of the plain report row for `item` ("set", "would skip
  /// (reason)"...), or "" when there is none.
  /// The category itself may hold a colon, so the row is found by its end.
  static std::string outcome(const std::string& out, const std::string& item) {
    // The leading space and the newline tie the match to a whole item at the end of a row, so
    // "pages.enabled" does not match a row that goes on with " = true". The first matching row
    // wins.
    size_t at = out.find(" " + item + "\n");
    if (at == std::string::npos) return "";
    size_t start = out.rfind('\n', at);
    // No newline before the match means the row is the first line of the output, so it starts at
    // 0.
    start = start == std::string::npos ? 0 : start + 1;
    std::string head = out.substr(start, at - start);
    // Cutting at the last colon keeps colons inside a reason. "set:  pages.enabled" has its item's
    // space at 5, so the head is "set: ", the colon is at 3 and the result is "set". "would skip
    // (insufficient scope: token missing required scope):" loses only its final colon.
    return head.substr(0, head.find_last_of(':'));
  }
  // A skip of Pages as a whole is reported on this row, and it reads "would skip (...)" under
  // alter as well as under baste.
  static std::string enabledRow(const std::string& out) { return outcome(out, "pages.enabled"); }
  /// yamllint with the catalogue's rules, then the workflow checker.
  void checkWorkflow(const std::string& path) {
    // With -s yamllint fails on warnings too, not only on errors. The rules file is named by its
    // absolute path because the command runs in the clone, while the workflow path is relative to
    // it.
    RunOutput lint = testsupport::RunCommand(
        {"yamllint", "-s", "-c", std::string(VESTAK_SOURCE_DIR) + "/internal/swatch/testdata/yamllint.yml", path},
        std::nullopt, repo.path());
    // EXPECT rather than ASSERT, so the second checker still runs and both reports appear when the
    // workflow fails both.
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    RunOutput validator =
        testsupport::RunCommand({std::string(VESTAK_SOURCE_DIR) + "/.tools/node_modules/.bin/action-validator", path},
                                std::nullopt, repo.path());
    EXPECT_EQ(validator.status, 0) << validator.out << validator.err;
  }
};

TEST_F(PagesSiteTest, ANewSiteIsCreatedOnceAndItsWorkflowWritten) {
  commitConfig("pages:\n  enabled: true\n");
  RunOutput baste = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(baste.status, 0) << baste.err;
  for (const char* row :
       {"pages.build_type = workflow", "pages.environment = github-pages", "pages.https_enforced = true"}) {
    EXPECT_EQ(outcome(baste.out, row), "would set") << row;
  }
  EXPECT_EQ(outcome(baste.out, ".github/workflows/vestak-pages.yml"), "would copy");
  // This also clears the ground for the ordered list below: the log is not emptied before alter,
  // so any write by baste would show up there.
  EXPECT_THAT(pagesWrites(), IsEmpty()) << "baste wrote to GitHub";

  RunOutput alter = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  EXPECT_EQ(outcome(alter.out, ".github/workflows/vestak-pages.yml"), "copied");
  EXPECT_EQ(server.Requests("POST", "/repos/octo/hello/pages").size(), 1u);
  // The order is part of the check: the environment and its branch policy come before the site,
  // and the PUT comes after the POST because it updates a site that must already exist.
  EXPECT_THAT(pagesWrites(), ElementsAre("PUT /repos/octo/hello/environments/github-pages",
                                         "POST /repos/octo/hello/environments/github-pages/deployment-branch-policies",
                                         "POST /repos/octo/hello/pages", "PUT /repos/octo/hello/pages"));
  ASSERT_TRUE(repo.Exists(".github/workflows/vestak-pages.yml"));
  checkWorkflow(".github/workflows/vestak-pages.yml");

  // Without this the writes of the first alter would still be in the log and the last check would
  // fail.
  server.ClearLog();
  RunOutput again = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(outcome(again.out, ".github/workflows/vestak-pages.yml"), "no change");
  EXPECT_THAT(pagesWrites(), IsEmpty()) << "a second alter wrote to Pages";
}

// The theme lies in site/themes/plain, so the source check finds local files and needs no
// submodule. That is also what lets the real hugo build run without fetching anything.
TEST_F(PagesSiteTest, AHugoSiteThatPassesTheChecksBuildsOffline) {
  repo.WriteFile("site/hugo.toml",
                 "baseURL = \"https://octo.github.io/hello/\"\ntitle = \"hello\"\ntheme = \"plain\"\n");
  repo.WriteFile("site/content/_index.md", "---\ntitle: hello\n---\nWelcome.\n");
  repo.WriteFile("site/themes/plain/layouts/index.html",
                 "<!doctype html><title>{{ .Site.Title }}</title>{{ .Content }}\n");
  repo.WriteFile("site/themes/plain/layouts/_default/single.html", "{{ .Content }}\n");
  commitConfig("pages:\n  enabled: true\n  generator: hugo\n  path: site\n");
  RunOutput alter = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  // The ignore rule is made from the configured path: `site` gives "/site/public/", anchored at
  // the root of the repository.
  EXPECT_EQ(repo.ReadFile(".gitignore"), "/site/public/\n");
  checkWorkflow(".github/workflows/vestak-pages.yml");

  testsupport::TempDir cache;
  // The build runs in site, so "public" becomes site/public, the directory the ignore rule names.
  // The cache goes to a temporary directory of its own, which keeps it out of the clone.
  RunOutput hugo = testsupport::RunCommand(
      {"hugo", "--gc", "--minify", "--destination", "public", "--cacheDir", cache.path()},
      testsupport::MinimalEnv({"HOME=" + home.path(), "HUGO_ENVIRONMENT=production"}), repo.Join("site"));
  ASSERT_EQ(hugo.status, 0) << hugo.out << hugo.err;
  EXPECT_THAT(repo.ReadFile("site/public/index.html"), HasSubstr("Welcome."));
  // `git check-ignore -q` prints nothing and exits with 0 only when the path is ignored, so the
  // status alone answers the question.
  EXPECT_EQ(testsupport::RunGit(repo.path(), {"check-ignore", "-q", "site/public/index.html"}).status, 0)
      << "the build output is ignored";
}

// The theme "gone" has no directory under site/themes, and there is no .gitmodules to pin it.
TEST_F(PagesSiteTest, AThemeThatIsNeitherPresentNorPinnedFailsBeforeAnyRequest) {
  repo.WriteFile("site/hugo.toml", "title = \"hello\"\ntheme = \"gone\"\n");
  commitConfig("pages:\n  enabled: true\n  generator: hugo\n  path: site\n");
  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 1);
  // Only the start is compared, because the message ends with the reason the read failed.
  EXPECT_THAT(baste.err, ::testing::StartsWith("vestak: error: checking hugo pages source: hugo theme \"gone\" must "
                                               "contain local files or a pinned submodule: reading \".gitmodules\": "));
  // An empty log is stricter than no writes: not even a GET may go out before the source is
  // accepted.
  EXPECT_THAT(server.Log(), IsEmpty());
}

// Two refusals in turn: first no lock file at all, then one that holds the wrong release. The log
// is never cleared, so the final check covers both runs.
TEST_F(PagesSiteTest, AJekyllSourceMustBeLockedToThePinnedRelease) {
  repo.WriteFile("site/_config.yml", "title: hello\n");
  repo.WriteFile("site/Gemfile", "source \"https://rubygems.org\"\ngem \"jekyll\", \"~> 4.4\"\n");
  commitConfig("pages:\n  enabled: true\n  generator: jekyll\n  path: site\n");
  RunOutput unlocked = vestak({"alter"});
  EXPECT_EQ(unlocked.status, 1);
  EXPECT_THAT(unlocked.err, ::testing::StartsWith("vestak: error: checking jekyll pages source: reading "
                                                  "\"site/Gemfile.lock\": "));
  // The lock file is written after the commit and stays uncommitted, yet the next run reads it:
  // the check looks at the working tree.
  repo.WriteFile(
      "site/Gemfile.lock",
      "GEM\n  remote: https://rubygems.org/\n  specs:\n    jekyll (4.3.4)\n\nDEPENDENCIES\n  jekyll (~> 4.3)\n");
  RunOutput old = vestak({"alter"});
  EXPECT_EQ(old.status, 1);
  // The locked version decides, not the range in the Gemfile: 4.3.4 is refused because exactly
  // 4.4.1 is wanted.
  EXPECT_EQ(old.err, "vestak: error: checking jekyll pages source: jekyll must be locked to 4.4.1 in Gemfile.lock\n");
  EXPECT_THAT(server.Log(), IsEmpty());
  EXPECT_FALSE(repo.Exists(".github"));
}

TEST_F(PagesSiteTest, APendingCertificateIsASkipWithGuidance) {
  // The result must be false for the test to go on; otherwise vestak would run against a state the
  // test did not ask for.
  ASSERT_FALSE(server.Seed({{"pages", {{"certificate", "new"}}}}));
  commitConfig("pages:\n  enabled: true\n  cname: docs.example.org\n");
  RunOutput alter = vestak({"--format", "plain", "alter"});
  // Waiting for a certificate is not a failure, so the status stays 0 and the user learns of it
  // from the row and the guidance on stderr.
  ASSERT_EQ(alter.status, 0) << alter.err;
  EXPECT_THAT(alter.out, HasSubstr("pages.enabled"));
  EXPECT_THAT(alter.out, HasSubstr("https certificate pending"));
  EXPECT_THAT(alter.err, HasSubstr("pages: wait for the HTTPS certificate, then rerun vestak alter\n"));
  EXPECT_TRUE(repo.Exists(".github/workflows/vestak-pages.yml")) << "the workflow is written while HTTPS waits";
  // Enforcing HTTPS would take a PUT to the same address, so a count of one shows that it was held
  // back.
  EXPECT_EQ(server.Requests("PUT", "/repos/octo/hello/pages").size(), 1u) << "only the domain was set";
}

TEST_F(PagesSiteTest, OnceTheCertificateIsIssuedHTTPSIsEnforcedAndTheHomepageMoves) {
  // The homepage starts as the repository's own address on the server. That is the value vestak
  // later replaces with the address of the site.
  ASSERT_FALSE(server.Seed(
      {{"pages", {{"certificate", "new"}}}, {"repository", {{"homepage", "https://" + server.host() + "/octo/hello"}}}}));
  commitConfig("pages:\n  enabled: true\n");
  RunOutput first = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(outcome(first.out, "pages.build_type = workflow"), "set");
  EXPECT_EQ(outcome(first.out, "pages.environment = github-pages"), "set");
  // While the certificate is pending the HTTPS setting gets no row of its own; the skip on
  // pages.enabled stands for it.
  EXPECT_THAT(first.out, Not(HasSubstr("pages.https_enforced")));
  EXPECT_THAT(enabledRow(first.out), ::testing::Eq("would skip (https certificate pending)"));
  EXPECT_THAT(first.err, HasSubstr("pages: wait for the HTTPS certificate, then rerun vestak alter\n"));
  EXPECT_THAT(first.out, Not(HasSubstr("homepage")));
  // The homepage must not move to an address that cannot serve HTTPS yet, so no PATCH goes out in
  // this run.
  EXPECT_TRUE(server.Requests("PATCH", "/repos/octo/hello").empty());

  // Stands for the certificate being issued between two runs. It has to come after the first
  // alter, which created the site entry changed here.
  server.WithModel([](standin::RepoModel& m) { m.pages["site"]["https_certificate"]["state"] = "approved"; });
  server.ClearLog();
  RunOutput second = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(outcome(second.out, "pages.https_enforced = true"), "set");
  // The site, its environment and the build type are already in place, so enforcing HTTPS is the
  // one Pages write left.
  EXPECT_THAT(pagesWrites(), ElementsAre("PUT /repos/octo/hello/pages"));
  std::vector<standin::LoggedRequest> patches = server.Requests("PATCH", "/repos/octo/hello");
  ASSERT_EQ(patches.size(), 1u);
  // The whole body is compared, which shows that no other repository setting travels with the
  // homepage.
  EXPECT_EQ(patches[0].body, R"({"homepage":"https://octo.github.io/hello/"})");

  // A third run shows that the result is stable: the homepage now names the site and is left
  // alone.
  server.ClearLog();
  RunOutput third = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_THAT(pagesWrites(), IsEmpty());
  EXPECT_TRUE(server.Requests("PATCH", "/repos/octo/hello").empty());
}

// The seeded homepage ends in a slash here and has none in the test above; vestak plans to replace
// it in either form.
TEST_F(PagesSiteTest, BastePreviewsTheHomepageTheSiteWillHave) {
  ASSERT_FALSE(server.Seed({{"repository", {{"homepage", "https://" + server.host() + "/octo/hello/"}}}}));
  commitConfig("pages:\n  enabled: true\n");
  RunOutput unknown = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(unknown.status, 0) << unknown.err;
  // Without a custom domain the address is known only once the server reports it for a created
  // site, and a preview creates none.
  EXPECT_EQ(outcome(unknown.out, "repository.homepage"), "would skip (after Pages reports its URL)");

  commitConfig("pages:\n  enabled: true\n  cname: docs.example.org\n");
  RunOutput domain = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(domain.status, 0) << domain.err;
  EXPECT_EQ(outcome(domain.out, "repository.homepage = https://docs.example.org/"), "would set");
  EXPECT_THAT(pagesWrites(), IsEmpty());
  EXPECT_TRUE(server.Requests("PATCH", "/repos/octo/hello").empty());
}

TEST_F(PagesSiteTest, ADomainThatDoesNotResolveYetNamesItsDNSRecord) {
  // The domain is sent with the PUT, so refusing that one call leaves the creation of the site
  // untouched.
  server.Script(
      "PUT", "/repos/octo/hello/pages",
      {{422, {}, R"({"message":"The CNAME docs.example.org domain does not resolve to the GitHub Pages server."})"}});
  commitConfig("pages:\n  enabled: true\n  cname: docs.example.org\n");
  RunOutput alter = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  // The record's target is built from the owner in the repository path: octo gives octo.github.io.
  // The run still ends with 0, as the user can only fix this at the DNS provider.
  EXPECT_THAT(alter.err, HasSubstr("pages: point docs.example.org by CNAME to octo.github.io\n"));
  EXPECT_THAT(alter.out, HasSubstr("domain does not resolve"));
}

TEST_F(PagesSiteTest, AnActionsPolicyThatBlocksTheWorkflowStopsTheRunBeforeAnyChange) {
  nlohmann::json actions = standin::DefaultActionsState();
  // `local_only` shuts out actions from other owners, and the managed workflow uses four from
  // `actions`.
  actions["permissions"]["allowed_actions"] = "local_only";
  ASSERT_FALSE(server.Seed({{"settings", {{"actions", actions}}}}));
  commitConfig("pages:\n  enabled: true\n");
  RunOutput alter = vestak({"alter"});
  EXPECT_EQ(alter.status, 1);
  // The message is compared in full, with the actions in alphabetical order and pinned by commit.
  // Moving a pin in the managed workflow means changing it here too.
  EXPECT_EQ(alter.err,
            "vestak: error: pages required actions are blocked by the effective Actions policy: "
            "actions/checkout@3d3c42e5aac5ba805825da76410c181273ba90b1, "
            "actions/configure-pages@45bfe0192ca1faeb007ade9deae92b16b8254a0d, "
            "actions/deploy-pages@368f82528645a54fb793d4d04e342629a3f51346, "
            "actions/upload-pages-artifact@fc324d3547104276b827a68afc52ff2a11cc49c9\n");
  // Reads are allowed, since the policy has to be fetched before it can be judged.
  for (const auto& r : server.Log()) EXPECT_EQ(r.method, "GET") << r.api_path;
  // The configuration was committed, so empty output means the run left no changed or untracked
  // file behind.
  EXPECT_EQ(testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all"}).out, "");
}

// Each case is a refusal vestak answers with a skip row and status 0. The last one has the right
// token scope but no admin or maintain right, and gets the same row as a missing scope.
TEST_F(PagesSiteTest, RefusalsOfTheRepositorySkipPagesWithOneRow) {
  struct skipCase {
    const char* name;
    nlohmann::json repository;
    std::string scopes;
    std::string row;
  };
  const skipCase cases[] = {
      {"private", {{"private", true}}, "repo", "would skip (not available)"},
      {"no repo scope", nlohmann::json::object(), "workflow",
       "would skip (insufficient scope: token missing required scope)"},
      {"a writer only",
       {{"permissions", {{"admin", false}, {"maintain", false}, {"push", true}}}},
       "repo",
       "would skip (insufficient scope: token missing required scope)"},
  };
  commitConfig("pages:\n  enabled: true\n");
  for (const skipCase& c : cases) {
    ASSERT_FALSE(server.Seed({{"repository", c.repository}}));
    server.Script("GET", "/repos/octo/hello", {});
    // "repo" marks the cases that need no special reply; only another value gets a scripted answer
    // with its own scope header.
    if (c.scopes != "repo") {
      // Inside this block `repo` is the JSON object and hides the fixture's clone. It is read from
      // the model after seeding, so the scripted body matches the seeded repository.
      nlohmann::json repo;
      server.WithModel([&](standin::RepoModel& m) { repo = m.repository; });
      server.Script("GET", "/repos/octo/hello", {{200, {{"X-OAuth-Scopes", c.scopes}}, repo.dump()}});
    }
    RunOutput alter = vestak({"--format", "plain", "alter"});
    ASSERT_EQ(alter.status, 0) << c.name << ": " << alter.err;
    EXPECT_THAT(enabledRow(alter.out), ::testing::Eq(c.row)) << c.name << "\n" << alter.out;
    EXPECT_THAT(alter.out, Not(HasSubstr("vestak-pages.yml"))) << c.name;
    EXPECT_FALSE(repo.Exists("pages")) << c.name << ": no Pages files";
    EXPECT_THAT(pagesWrites(), IsEmpty()) << c.name;
    // Scripts and seeded values outlive an iteration. Both are put back here, or the next case
    // would meet the scopes or the private flag of this one.
    server.ClearScripts();
    ASSERT_FALSE(
        server.Seed({{"repository", {{"private", false}, {"permissions", {{"admin", true}, {"maintain", true}}}}}}));
  }
}

TEST_F(PagesSiteTest, WithoutARemotePagesIsSkippedWithOneNotice) {
  commitConfig("pages:\n  enabled: true\n");
  // The remote goes after the commit, so the run sees a normal, configured repository that merely
  // has no GitHub context.
  ASSERT_EQ(testsupport::RunGit(repo.path(), {"remote", "remove", "origin"}).status, 0);
  RunOutput alter = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  const std::string notice = "No GitHub repository context found. Pages will be applied once a remote is configured.\n";
  // Has to be an ASSERT: if the notice were absent, find and rfind below would both give npos and
  // compare equal.
  ASSERT_THAT(alter.err, HasSubstr(notice));
  EXPECT_EQ(alter.err.find(notice), alter.err.rfind(notice)) << "printed once";
  EXPECT_THAT(enabledRow(alter.out), ::testing::Eq("would skip (no repository)"));
  EXPECT_THAT(alter.out, Not(HasSubstr("vestak-pages.yml")));
  EXPECT_THAT(alter.out, Not(HasSubstr("homepage")));
  EXPECT_FALSE(repo.Exists("pages"));
}

// The server is left at its defaults, so the refusal comes from the declared `actions` block
// alone: the policy is judged as it would be after the run.
TEST_F(PagesSiteTest, DeclaredActionsThatWouldDisableActionsStopThePreflight) {
  commitConfig("actions:\n  enabled: false\npages:\n  enabled: true\n");
  RunOutput baste = vestak({"baste"});
  EXPECT_EQ(baste.status, 1);
  EXPECT_EQ(baste.err, "vestak: error: pages requires GitHub Actions, but the effective Actions policy disables it\n");
}

// With "selected" the list of allowed actions needs a read of its own. When that read is refused
// vestak cannot tell whether the workflow is blocked, so it skips Pages with status 0 instead of
// failing as it does for a known block.
TEST_F(PagesSiteTest, UnreadableSelectedActionsSkipPagesForLackOfScope) {
  nlohmann::json actions = standin::DefaultActionsState();
  actions["permissions"]["allowed_actions"] = "selected";
  ASSERT_FALSE(server.Seed({{"settings", {{"actions", actions}}}}));
  server.Script("GET", "/repos/octo/hello/actions/permissions/selected-actions",
                {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  commitConfig("pages:\n  enabled: true\n");
  RunOutput baste = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(baste.status, 0) << baste.err;
  EXPECT_THAT(enabledRow(baste.out), ::testing::Eq("would skip (insufficient scope: token missing required scope)"));
}

}  // namespace
}  // namespace vestak
