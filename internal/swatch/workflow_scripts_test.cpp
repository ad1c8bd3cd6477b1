// The publishing steps of the social-assets and wiki workflows, run with
// bash and real git against local repositories (a file:// "server" and a
// stand-in for the GitHub CLI that answers the repository reads).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "internal/swatch/catalogue_test_helpers.hpp"
#include "internal/swatch/registry.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::swatch {
namespace {

using namespace testhelpers;
namespace fs = std::filesystem;

// Creates missing parent directories and replaces earlier content. The temporary stream is closed
// at the end of its statement, so the file is complete before its mode changes.
void writeFile(const std::string& path, const std::string& content, bool exec = false) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
  if (exec) chmod(path.c_str(), 0755);
}

// Gives both workflow fixtures a private directory, a controlled environment and helpers that run
// git or a step's script. A derived SetUp has to call this one first, because every command is
// handed the environment built here.
class WorkflowScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    base = {
        {"PATH", dir.Join("bin") + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")},
        {"HOME", dir.path()},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_AUTHOR_NAME", "Test"},
        {"GIT_AUTHOR_EMAIL", "test@example.invalid"},
        {"GIT_COMMITTER_NAME", "Test"},
        {"GIT_COMMITTER_EMAIL", "test@example.invalid"},
        {"GITHUB_SERVER_URL", "file://" + dir.path()},
        {"GITHUB_REPOSITORY", "proj"},
        {"GITHUB_REF", "refs/heads/main"},
        {"GH_TOKEN", "token-for-tests"},
        {"RUNNER_TEMP", dir.Join("runner")},
    };
    // RUNNER_TEMP exists before any step runs, but its social-assets subdirectory appears only
    // once card() writes into it.
    fs::create_directories(dir.Join("runner"));
  }

  // An empty cwd means the temporary directory, which is why tests can name repositories
  // relatively, as in "--git-dir=proj.git".
  RunResult git(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::vector<std::string> argv = {"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, cwd.empty() ? dir.path() : cwd, base);
  }

  // For git commands that must succeed. A bad status is recorded without stopping the test, since
  // a fatal assertion cannot be used in a function that returns a value. Trailing line feeds are
  // dropped, so results compare directly with plain strings.
  std::string out(const std::vector<std::string>& args, const std::string& cwd = "") {
    auto r = git(args, cwd);
    EXPECT_EQ(r.status, 0) << r.output;
    std::string s = r.output;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  // Runs a step body as a bash file, overwriting step.sh on each call. Bash is started without -e,
  // so a failing command ends the step only if the body itself sees to that. The names passed in
  // extra by these tests do not occur in base, so nothing depends on which duplicate would win.
  RunResult script(const std::string& body, const std::string& cwd,
                   const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    std::string file = dir.Join("step.sh");
    writeFile(file, body);
    auto env = base;
    env.insert(env.end(), extra.begin(), extra.end());
    return run({"bash", file}, cwd, env);
  }

  testsupport::TempDir dir;
  std::vector<std::pair<std::string, std::string>> base;
};

// --- social assets -------------------------------------------------------

class SocialPublish : public WorkflowScripts {
 protected:
  // Prepares an empty bare repository and the publishing step taken from the catalogue's social
  // workflow. A fatal assertion here keeps the test body from running.
  void SetUp() override {
    WorkflowScripts::SetUp();
    // The default branch, as the repository read reports it.
    writeFile(dir.Join("bin/gh"), "#!/bin/sh\necho \"${FAKE_DEFAULT_BRANCH:-main}\"\n", true);
    ASSERT_EQ(git({"init", "--quiet", "--bare", "proj.git"}).status, 0);
    auto wf = Content("social/vestak-social.yml");
    ASSERT_TRUE(wf.ok());
    std::string step = runStepNamed(*wf, "Publish the cards");
    // Without this exact placeholder the replacement below could change nothing, and every test
    // would then run the same text whatever branch it asked for.
    ASSERT_NE(step.find("branch='{{BRANCH}}'"), std::string::npos);
    // The step is captured by value because the local string is gone once SetUp returns, while the
    // tests call publish later.
    publish = [step](const std::string& branch) { return replaceAll(step, "{{BRANCH}}", branch); };
  }

  void card(const std::string& name, const std::string& content) {
    writeFile(dir.Join("runner/social-assets/" + name), content);
  }

  std::function<std::string(const std::string&)> publish;
};

// Three runs against one remote: a first publication, a repeat with the same cards, and a run
// after a card is added. The runs build on each other, so their order matters.
TEST_F(SocialPublish, PublishesOneCommitAndSkipsUnchangedCards) {
  card("hero-dark.svg", "<svg/>\n");
  auto first = script(publish("social-assets"), dir.path());
  ASSERT_EQ(first.status, 0) << first.output;
  // The log is not limited to one entry, so equality with a single subject also shows that the
  // branch holds one commit.
  EXPECT_EQ(out({"--git-dir=proj.git", "log", "--format=%s", "social-assets"}), "chore(social): update social assets");

  auto again = script(publish("social-assets"), dir.path());
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("Social assets are unchanged."), std::string::npos) << again.output;

  card("hero-light.svg", "<svg/>\n");
  auto changed = script(publish("social-assets"), dir.path());
  ASSERT_EQ(changed.status, 0) << changed.output;
  // A fresh one-commit history holding only the cards.
  EXPECT_EQ(out({"--git-dir=proj.git", "rev-list", "--count", "social-assets"}), "1");
  // Git lists tree entries in name order, so the expected text is stable, and equality rules out
  // any extra file.
  EXPECT_EQ(out({"--git-dir=proj.git", "ls-tree", "--name-only", "social-assets"}), "hero-dark.svg\nhero-light.svg");
}

// Publishing replaces a branch's history, so aiming it at the default branch would lose the
// project's commits. The test puts a real commit on main first, to have something that could be
// lost.
TEST_F(SocialPublish, RefusesToReplaceTheDefaultBranch) {
  // The project's own history on main.
  ASSERT_EQ(git({"init", "--quiet", "-b", "main", "work"}).status, 0);
  writeFile(dir.Join("work/README.md"), "project\n");
  ASSERT_EQ(git({"add", "README.md"}, dir.Join("work")).status, 0);
  ASSERT_EQ(git({"commit", "--quiet", "-m", "project history"}, dir.Join("work")).status, 0);
  ASSERT_EQ(git({"push", "--quiet", dir.Join("proj.git"), "main"}, dir.Join("work")).status, 0);
  card("hero-dark.svg", "<svg/>\n");

  auto r = script(publish("main"), dir.path());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("it is the repository's default branch"), std::string::npos) << r.output;
  // The old commit is still the only one on main, so the refusal came before anything was pushed.
  EXPECT_EQ(out({"--git-dir=proj.git", "log", "--format=%s", "main"}), "project history");

  // The same when the default branch has another name.
  auto other = script(publish("trunk"), dir.path(), {{"FAKE_DEFAULT_BRANCH", "trunk"}});
  // No trunk branch exists in proj.git; the name is special only because the fake gh reports it as
  // the default, so the check cannot rest on the literal name main.
  EXPECT_NE(other.status, 0);
  EXPECT_NE(other.output.find("it is the repository's default branch"), std::string::npos) << other.output;
}

// card() is not called, so the cards' directory does not even exist. The step has to treat that as
// success.
TEST_F(SocialPublish, NothingGenerated) {
  auto r = script(publish("social-assets"), dir.path());
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("No social assets generated."), std::string::npos);
  // With --verify, rev-parse fails for a name that does not resolve, so a nonzero status shows
  // that no branch was created.
  EXPECT_NE(git({"--git-dir=proj.git", "rev-parse", "--verify", "--quiet", "social-assets"}).status, 0);
}

// --- wiki ----------------------------------------------------------------

class WikiPublish : public WorkflowScripts {
 protected:
  // Sets up three repositories: wikiweb as the web editor's copy, proj.wiki.git as the remote
  // wiki, and project as the source of the published pages.
  void SetUp() override {
    WorkflowScripts::SetUp();
    // Must be set before the fake gh is written, because the path is pasted into that script. The
    // script asks for HEAD only when it is called, so the repository may be created later and the
    // answer follows new commits.
    project = dir.Join("project");
    // Repository reads: public, wiki on, default branch main whose tip is
    // the project's HEAD.
    writeFile(dir.Join("bin/gh"),
              "#!/bin/sh\ncase \"$2\" in\n  */commits/*) git -C \"" + project +
                  "\" rev-parse HEAD ;;\n  *) printf '%s\\t%s\\tmain\\n' \"${FAKE_PRIVATE:-false}\" "
                  "\"${FAKE_HAS_WIKI:-true}\" ;;\nesac\n",
              true);
    auto wf = Content(".github/workflows/vestak-wiki.yml");
    ASSERT_TRUE(wf.ok());
    step = runStepNamed(*wf, "Publish wiki/");
    // An empty bash file exits with 0, so a step that was not found could otherwise pass for a
    // successful run.
    ASSERT_FALSE(step.empty());

    // The GitHub wiki, edited on the web once.
    ASSERT_EQ(git({"init", "--quiet", "-b", "master", "wikiweb"}).status, 0);
    writeFile(dir.Join("wikiweb/Home.md"), "home\n");
    ASSERT_EQ(git({"add", "."}, dir.Join("wikiweb")).status, 0);
    ASSERT_EQ(git({"commit", "--quiet", "-m", "Initial Home page"}, dir.Join("wikiweb")).status, 0);
    // The remote is bare because git by default refuses a push to the checked-out branch of an
    // ordinary repository.
    ASSERT_EQ(git({"clone", "--quiet", "--bare", "wikiweb", "proj.wiki.git"}).status, 0);
    // Tests write this ID into .vestak-wiki-base as the imported baseline, and compare the remote
    // HEAD with it to show that nothing was published.
    imported = out({"--git-dir=proj.wiki.git", "rev-parse", "HEAD"});

    // The project has no commit yet. Each test has to call commit() before publish(), which
    // resolves HEAD.
    ASSERT_EQ(git({"init", "--quiet", "-b", "main", "project"}).status, 0);
  }

  // Staging with --all records deletions too, so a file removed from the working tree leaves with
  // the next commit. A failed assertion returns from this helper only, not from the calling test.
  void commit(const std::string& msg) {
    ASSERT_EQ(git({"add", "--all"}, project).status, 0);
    ASSERT_EQ(git({"commit", "--quiet", "-m", msg}, project).status, 0);
  }

  RunResult publish(const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    auto env = extra;
    // Taken from the same HEAD that the fake gh reports as the tip of main, so the step sees a
    // source commit that is current.
    env.emplace_back("SOURCE_COMMIT", out({"rev-parse", "HEAD"}, project));
    return script(step, project, env);
  }

  std::string wikiLog() { return out({"--git-dir=proj.wiki.git", "log", "--format=%s|%b"}); }

  std::string project, step, imported;
};

// The page equals the remote one, so the absent .vestak-wiki-base is the only thing that differs
// from a publishable project.
TEST_F(WikiPublish, RefusesWithoutAnImportedBaseline) {
  writeFile(project + "/wiki/Home.md", "home\n");
  commit("wiki without baseline");
  auto r = publish();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("import the wiki first"), std::string::npos) << r.output;
  EXPECT_EQ(out({"--git-dir=proj.wiki.git", "rev-parse", "HEAD"}), imported);
}

// Publishes, repeats without a new commit, then publishes a revised page, all on the same remote.
TEST_F(WikiPublish, PublishesWithTheSourceTrailerThenStopsWhenUnchanged) {
  writeFile(project + "/wiki/.vestak-wiki-base", imported + "\n");
  writeFile(project + "/wiki/Home.md", "home\n");
  writeFile(project + "/wiki/_Sidebar.md", "## Guides\n");
  commit("import");
  // Read before publishing, as the trailer expected below has to name the project commit that the
  // run was given.
  std::string source = out({"rev-parse", "HEAD"}, project);

  auto first = publish();
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(out({"--git-dir=proj.wiki.git", "log", "-1", "--format=%B"}),
            "Update wiki\n\nVestak-Wiki-Source: " + source);
  // The baseline file is missing from this list: it belongs to the project and is not published as
  // a page.
  EXPECT_EQ(out({"--git-dir=proj.wiki.git", "ls-tree", "--name-only", "HEAD"}), "Home.md\n_Sidebar.md");

  auto unchanged = publish();
  ASSERT_EQ(unchanged.status, 0) << unchanged.output;
  EXPECT_NE(unchanged.output.find("wiki is unchanged"), std::string::npos) << unchanged.output;

  writeFile(project + "/wiki/Home.md", "home, revised\n");
  commit("revise home");
  auto second = publish();
  ASSERT_EQ(second.status, 0) << second.output;
  // Three commits: the initial web page, the first publication and the revision. The unchanged run
  // therefore added none, and history grows here instead of being replaced as for the cards.
  EXPECT_EQ(out({"--git-dir=proj.wiki.git", "rev-list", "--count", "HEAD"}), "3");
  EXPECT_EQ(out({"--git-dir=proj.wiki.git", "show", "HEAD:Home.md"}), "home, revised");
}

// The baseline is valid, but Home.md exists only on the remote. The first publication has to stop
// instead of deleting a page that the import missed.
TEST_F(WikiPublish, FirstPublicationKeepsEveryRemotePage) {
  writeFile(project + "/wiki/.vestak-wiki-base", imported + "\n");
  writeFile(project + "/wiki/Other.md", "other\n");
  commit("import lost Home.md");
  auto r = publish();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("Home.md exists on GitHub but not in wiki/"), std::string::npos) << r.output;
}

TEST_F(WikiPublish, StopsWhenTheWikiChangedOutsideThePublisher) {
  writeFile(project + "/wiki/.vestak-wiki-base", imported + "\n");
  writeFile(project + "/wiki/Home.md", "home\n");
  commit("import");
  // The publication has to succeed first, so that the web edit below lands on top of a commit made
  // by the publisher.
  ASSERT_EQ(publish().status, 0);

  // An edit on the web after the publication.
  ASSERT_EQ(git({"pull", "--quiet", dir.Join("proj.wiki.git"), "master"}, dir.Join("wikiweb")).status, 0);
  writeFile(dir.Join("wikiweb/Home.md"), "edited on the web\n");
  ASSERT_EQ(git({"commit", "--quiet", "-am", "web edit"}, dir.Join("wikiweb")).status, 0);
  // Accepted as a fast-forward, because the pull above brought the published commit into wikiweb
  // before the edit was committed.
  ASSERT_EQ(git({"push", "--quiet", dir.Join("proj.wiki.git"), "HEAD:master"}, dir.Join("wikiweb")).status, 0);

  // The project changes as well, so the run has something to publish and would overwrite the web
  // edit if it went on.
  writeFile(project + "/wiki/Home.md", "home, revised\n");
  commit("revise home");
  auto r = publish();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("remote wiki changed outside the publisher"), std::string::npos) << r.output;
  // The web edit is still the newest commit, so the refused run pushed nothing over it.
  EXPECT_EQ(out({"--git-dir=proj.wiki.git", "log", "-1", "--format=%s"}), "web edit");
}

// Starts from a source that could be published and spoils one thing at a time. Each disturbance is
// undone before the next, since a leftover one could cause the refusal instead.
TEST_F(WikiPublish, RefusesUnsafeSourcesAndRepositories) {
  writeFile(project + "/wiki/.vestak-wiki-base", imported + "\n");
  writeFile(project + "/wiki/Home.md", "home\n");
  commit("import");
  // The expected message doubles as the label of a failed status check. Both are needed: a nonzero
  // status alone would not show which rule stopped the run.
  auto refused = [&](const std::string& why, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    auto r = publish(env);
    EXPECT_NE(r.status, 0) << why;
    EXPECT_NE(r.output.find(why), std::string::npos) << r.output;
  };

  // The sources are still valid here; only the answers of the fake gh change, through variables
  // that it reads with defaults.
  refused("the repository is not public", {{"FAKE_PRIVATE", "true"}});
  refused("wiki is off", {{"FAKE_HAS_WIKI", "false"}});

  // The target exists next to the link, so the refusal is about the link itself and not about a
  // missing file.
  fs::create_symlink("Home.md", project + "/wiki/Link.md");
  commit("link");
  refused("not a regular file: wiki/Link.md");
  // Removed only from the working tree; the commit of the next case records the deletion.
  fs::remove(project + "/wiki/Link.md");

  writeFile(project + "/wiki/.vestak-wiki-tmp-x", "x\n");
  commit("reserved");
  refused("reserved entry");
  fs::remove(project + "/wiki/.vestak-wiki-tmp-x");

  // Comes last because it overwrites the valid baseline, which is not restored.
  writeFile(project + "/wiki/.vestak-wiki-base", "not-a-commit\n");
  commit("bad baseline");
  refused("must contain one full 40-character commit ID");
  // One check covers all the refusals above: the remote still stands at the imported commit.
  EXPECT_EQ(out({"--git-dir=proj.wiki.git", "rev-parse", "HEAD"}), imported);
}

}  // namespace
}  // namespace vestak::swatch
