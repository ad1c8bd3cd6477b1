// Every catalogue file checked by the real tool for its kind: yamllint for
// YAML, action-validator for workflows (rendered first where they hold
// placeholders), shellcheck for shell scripts and the run steps of
// workflows, xmllint and rsvg-convert for SVG, a JSON parse for JSON and
// nix-instantiate --parse for Nix, node --check for JavaScript. A missing
// tool fails the test.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "internal/platform/embedded.hpp"
#include "internal/platform/process.hpp"
#include "internal/swatch/catalogue_test_helpers.hpp"
#include "internal/swatch/pages_workflow.hpp"
#include "internal/swatch/registry.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::swatch {
namespace {

namespace fs = std::filesystem;
using namespace testhelpers;

// The tests work on the catalogue embedded in the program, in two ways. Those on the
// CatalogueTools fixture mostly pass each text through rendered(), write it to a temporary
// directory and judge the exit status of the program that tool() found; the plain Catalogue tests
// search the stored text by position and count. catalogue() gives the loops their path and text
// pairs, and isWorkflow() and isYAML() pick what a loop looks at. The loops that pick files by
// kind for a tool or parser end with a minimum count, so an empty catalogue or a filter that
// matches nothing fails.
bool executable(const std::string& p) { return !p.empty() && access(p.c_str(), X_OK) == 0; }

// A failed lookup becomes an empty string, which tool() reports and the tests check before they
// run anything.
std::string findInPath(const std::string& name) {
  auto found = platform::LookPath(name);
  return found.ok() ? *found : std::string();
}

// The workflow checker is installed into the project's .tools by
// scripts/install-deps --test.
std::string actionValidator() {
  // The project's own copy wins over one on PATH; PATH is searched only when that copy is absent
  // or not executable.
  std::string local = std::string(VESTAK_SOURCE_DIR) + "/.tools/node_modules/.bin/action-validator";
  if (executable(local)) return local;
  return findInPath("action-validator");
}

// ADD_FAILURE marks the test failed but does not leave it, as gtest's fatal assertions cannot be
// used in a function that returns a value. Callers therefore still have to stop on an empty
// result.
std::string tool(const std::string& name) {
  std::string p = name == "action-validator" ? actionValidator() : findInPath(name);
  if (p.empty()) ADD_FAILURE() << "required tool " << name << " is not installed (scripts/install-deps --test)";
  return p;
}

std::string yamllintConfig() { return std::string(VESTAK_SOURCE_DIR) + "/internal/swatch/testdata/yamllint.yml"; }

bool endsWith(const std::string& s, const std::string& suffix) {
  // The length is compared first: for a shorter `s` the subtraction would wrap round and compare()
  // would throw.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The catalogue's files below swatches/, by their catalogue path.
std::map<std::string, std::string> catalogue() {
  // A sorted map gives a fixed order, so the numbered files the tests write belong to the same
  // catalogue entries on each run.
  std::map<std::string, std::string> out;
  for (const auto& e : platform::EmbeddedEntries()) {
    std::string_view p = e.path;
    // The prefix is 9 characters long: "swatches/pages/icon.svg" is stored as "pages/icon.svg".
    // Entries outside it are skipped, and a path shorter than 9 characters just fails the
    // comparison.
    if (p.substr(0, 9) == "swatches/") out.emplace(std::string(p.substr(9)), std::string(e.data));
  }
  return out;
}

// The four leading spaces make this line a key of the job whose header stands above the
// placeholder. It has no line feed of its own because the one after the placeholder stays in the
// text.
const char* kGoGuard =
    "    if: github.event_name != 'push' || github.ref == format('refs/heads/{0}', "
    "github.event.repository.default_branch) || startsWith(github.ref, 'refs/tags/')";

// A file as it is written into a project, with sample values where the
// writers fill placeholders; several variants where the filling matters.
std::vector<std::pair<std::string, std::string>> rendered(const std::string& path, const std::string& text) {
  if (path == ".github/workflows/build-go.yml") {
    // The template wraps the branch placeholder in one more pair of brackets, so the value becomes
    // a one-item YAML list such as ["**"]. In the second variant the C++ literal writes
    // "release\\+1" to the file, which YAML reads as release\+1, a filter in which the plus sign
    // is literal. Its empty guard leaves a blank line under the job header.
    return {
        {"before the default branch is known",
         replaceAll(replaceAll(text, "[[VESTAK_DEFAULT_BRANCH]]", "\"**\""), "[[VESTAK_GO_JOB_GUARD]]", kGoGuard)},
        {"with the default branch release+1",
         replaceAll(replaceAll(text, "[[VESTAK_DEFAULT_BRANCH]]", "\"release\\\\+1\""), "[[VESTAK_GO_JOB_GUARD]]", "")},
    };
  }
  if (path == ".goreleaser.yaml") {
    // Only the text of the placeholder is replaced here, so the value ends without a line feed.
    // The {{ .Version }} in it is GoReleaser's own template and has to survive into the result.
    std::string s = replaceAll(text, "[[VESTAK_GO_BUILDS]]",
                               "builds:\n  - id: \"tool\"\n    main: \".\"\n    binary: \"tool\"\n"
                               "    env: [CGO_ENABLED=0]\n    goos: [linux, darwin]\n    goarch: [amd64, arm64]\n"
                               "    flags: [-trimpath]\n    ldflags:\n"
                               "      - \"-s -w -X main.version={{ .Version }}\"");
    // These brackets belong to the placeholder, unlike those around the branch in build-go.yml, so
    // the value has to bring its own list brackets.
    s = replaceAll(s, "[[VESTAK_GO_PACKAGE_IDS]]", "[\"tool\"]");
    // This one takes the line feed along with the placeholder, which is why its replacement ends
    // with one; otherwise a blank line would be left behind.
    s = replaceAll(s, "[[VESTAK_GO_PACKAGE_METADATA]]\n", "    description: \"A tool\"\n    license: \"MIT\"\n");
    s = replaceAll(s, "[[VESTAK_GO_DOCKERS]]",
                   "dockers_v2:\n  - id: \"tool\"\n    ids: [\"tool\"]\n    dockerfile: Dockerfile\n"
                   "    images: [\"ghcr.io/{{ tolower .Env.GITHUB_REPOSITORY_OWNER }}/tool\"]\n"
                   "    build_args:\n      BINARY: \"tool\"");
    return {{"with one build", s}};
  }
  // The template already has single quotes around both placeholders, so the sample values go in
  // bare.
  if (path == "social/vestak-social.yml") {
    return {{"with the default schedule and branch",
             replaceAll(replaceAll(text, "{{SCHEDULE}}", "0 4 * * *"), "{{BRANCH}}", "social-assets")}};
  }
  if (path == "pages/static.yml" || path == "pages/hugo.yml" || path == "pages/jekyll.yml") {
    // Ten is the length of "pages/" plus ".yml": for "pages/hugo.yml", 14 characters long, this
    // takes 4 characters from position 6, which is "hugo".
    std::string generator = path.substr(6, path.size() - 10);
    std::vector<std::pair<std::string, std::string>> out;
    // Beyond the plain first pair, the values hold characters that are awkward in YAML or in
    // branch filters: a double quote, a tab, control characters, non-ASCII letters, and the
    // pattern signs + and !.
    for (auto [site, branch] : std::vector<std::pair<std::string, std::string>>{
             {"pages", "main"}, {".", "a+b!c"}, {"docs/site", "release/2.x"}, {"we\"ird", "feature/ü"},
             {"tab\there\x7f", "x\x01y"}}) {
      // The pages templates are filled by PagesContent itself, so its quoting is tested along with
      // the template. A pair it refuses fails the test and gives no variant, while the other pairs
      // are still checked.
      auto r = PagesContent(generator, site, branch);
      EXPECT_TRUE(r.ok()) << path << ": " << r.error().Message();
      if (r.ok()) out.emplace_back("path " + site + ", branch " + branch, *r);
    }
    return out;
  }
  // Placeholders in other files stay in the text: .github/FUNDING.yml goes to yamllint with
  // "{{GITHUB_USERNAME}}" between its quotes, as an ordinary string.
  return {{"as stored", text}};
}

// Anything below .github/workflows/ counts by its prefix, but templates kept elsewhere are listed
// by name. A new one has to be added here, or the validator, the shellcheck run and the
// permissions test all pass it by.
bool isWorkflow(const std::string& path) {
  return path.rfind(".github/workflows/", 0) == 0 || path == "social/vestak-social.yml" ||
         path == "pages/static.yml" || path == "pages/hugo.yml" || path == "pages/jekyll.yml";
}

bool isYAML(const std::string& path) {
  return endsWith(path, ".yml") || endsWith(path, ".yaml");
}

// The directories come first because ofstream does not create them. Binary mode keeps the bytes as
// they are, and the temporary stream is closed at the end of its statement, so the file is
// complete before a tool opens it.
void writeFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// gtest builds a new fixture for each test, so each has its own directory and can number its files
// from 0.
class CatalogueTools : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
};

TEST_F(CatalogueTools, YAMLFilesPassYamllint) {
  std::string yamllint = tool("yamllint");
  ASSERT_FALSE(yamllint.empty());
  int checked = 0;
  for (const auto& [path, text] : catalogue()) {
    if (!isYAML(path)) continue;
    for (const auto& [variant, content] : rendered(path, text)) {
      // The counter names the file and counts variants, not paths: build-go.yml alone adds two.
      std::string file = dir.Join("yaml/" + std::to_string(checked++) + ".yml");
      writeFile(file, content);
      // With --strict, yamllint's warnings give a non-zero status too, not just its errors.
      auto r = run({yamllint, "--strict", "-c", yamllintConfig(), file});
      EXPECT_EQ(r.status, 0) << path << " (" << variant << "):\n" << r.output;
    }
  }
  EXPECT_GE(checked, 20);
}

TEST_F(CatalogueTools, WorkflowsPassActionValidator) {
  std::string validator = tool("action-validator");
  ASSERT_FALSE(validator.empty());
  int checked = 0;
  for (const auto& [path, text] : catalogue()) {
    if (!isWorkflow(path)) continue;
    for (const auto& [variant, content] : rendered(path, text)) {
      // Catches a placeholder that rendered() does not fill, and names it plainly instead of
      // leaving it to a validator message.
      EXPECT_EQ(content.find("[[VESTAK_"), std::string::npos) << path << " (" << variant << ") still holds a placeholder";
      // For the pages templates any "[[" counts, whatever name follows it, so a placeholder
      // PagesContent leaves behind is found even without the usual prefix.
      if (path.rfind("pages/", 0) == 0) EXPECT_EQ(content.find("[["), std::string::npos) << path << " (" << variant << ")";
      std::string file = dir.Join("workflows/" + std::to_string(checked++) + ".yml");
      writeFile(file, content);
      auto r = run({validator, file}, dir.path());
      EXPECT_EQ(r.status, 0) << path << " (" << variant << "):\n" << r.output;
    }
  }
  // Variants are counted: the three pages templates at five each and the two of build-go.yml
  // already make 17.
  EXPECT_GE(checked, 17);
}

TEST_F(CatalogueTools, ActionValidatorRejectsABrokenWorkflow) {
  // Guards against a checker that accepts anything.
  std::string validator = tool("action-validator");
  ASSERT_FALSE(validator.empty());
  std::string file = dir.Join("broken.yml");
  // Two faults in one job: the misspelt key leaves it without runs-on, and steps is a number where
  // a list belongs.
  writeFile(file, "name: x\non: push\njobs:\n  a:\n    runs-onn: ubuntu-latest\n    steps: 3\n");
  EXPECT_NE(run({validator, file}, dir.path()).status, 0);
}

TEST_F(CatalogueTools, ShellPassesShellcheck) {
  std::string shellcheck = tool("shellcheck");
  ASSERT_FALSE(shellcheck.empty());
  int checked = 0;
  // `checked` is captured by reference, so whole scripts and run steps share one numbering and do
  // not overwrite each other's files.
  auto check = [&](const std::string& what, const std::string& script) {
    std::string file = dir.Join("shell/" + std::to_string(checked++) + ".sh");
    writeFile(file, script);
    // Style is shellcheck's lowest severity, so any finding fails. The shell is named because a
    // file such as .envrc need not start with a line that tells it.
    auto r = run({shellcheck, "--shell=bash", "--severity=style", file});
    EXPECT_EQ(r.status, 0) << what << ":\n" << script << "\n" << r.output;
  };
  for (const auto& [path, text] : catalogue()) {
    if (endsWith(path, ".sh") || path == ".envrc") {
      check(path, text);
    } else if (isWorkflow(path)) {
      // The run steps are taken from each rendered variant, since the filled values can end up in
      // the shell. Steps are numbered from 1 within a variant, so a failure message leads to the
      // right one.
      for (const auto& [variant, content] : rendered(path, text)) {
        int step = 0;
        for (const auto& script : runSteps(content)) check(path + " (" + variant + ") run step " + std::to_string(++step), script);
      }
    }
  }
  EXPECT_GE(checked, 20);
}

TEST_F(CatalogueTools, IconPassesXmllintAndRsvgConvert) {
  std::string xmllint = tool("xmllint");
  std::string rsvg = tool("rsvg-convert");
  // Both lookups come before this check, so one run reports both tools if both are missing.
  ASSERT_FALSE(xmllint.empty() || rsvg.empty());
  auto icon = Content("pages/icon.svg");
  ASSERT_TRUE(icon.ok());
  std::string file = dir.Join("icon.svg");
  writeFile(file, *icon);
  auto lint = run({xmllint, "--noout", file});
  EXPECT_EQ(lint.status, 0) << lint.output;
  // xmllint can print a warning and still exit with 0, so its output has to be empty as well.
  EXPECT_EQ(lint.output, "");
  std::string png = dir.Join("icon.png");
  auto convert = run({rsvg, "--output", png, file});
  EXPECT_EQ(convert.status, 0) << convert.output;
  // file_size() throws for a missing file, so existence is asked first and a missing image counts
  // as size 0.
  EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 0u);
  EXPECT_NE(icon->find("width=\"40\" height=\"40\""), std::string::npos);
}

TEST_F(CatalogueTools, JSONFilesParse) {
  int checked = 0;
  for (const auto& [path, text] : catalogue()) {
    if (!endsWith(path, ".json")) continue;
    ++checked;
    // accept() returns false on bad input instead of throwing, and by default it also refuses
    // comments, so the catalogue's JSON has to be strict.
    EXPECT_TRUE(nlohmann::json::accept(text)) << path;
  }
  EXPECT_GE(checked, 3);
}

TEST_F(CatalogueTools, JavaScriptFilesParse) {
  std::string node = tool("node");
  ASSERT_FALSE(node.empty());
  int checked = 0;
  for (const auto& [path, text] : catalogue()) {
    if (!endsWith(path, ".js")) continue;
    std::string file = dir.Join("js/" + std::to_string(checked++) + ".js");
    writeFile(file, text);
    // With --check node only parses the script and does not run it, so code written for a browser
    // needs no page here.
    auto r = run({node, "--check", file});
    EXPECT_EQ(r.status, 0) << path << ":\n" << r.output;
  }
  EXPECT_GE(checked, 1);
  // Guards against a checker that accepts anything.
  std::string broken = dir.Join("js/broken.js");
  writeFile(broken, "function (\n");
  EXPECT_NE(run({node, "--check", broken}).status, 0);
}

TEST_F(CatalogueTools, NixFilesParse) {
  std::string nix = tool("nix-instantiate");
  ASSERT_FALSE(nix.empty());
  int checked = 0;
  for (const auto& [path, text] : catalogue()) {
    if (!endsWith(path, ".nix")) continue;
    // Keeps the catalogue path below nix/, so files of the same name in different directories stay
    // apart.
    std::string file = dir.Join("nix/" + path);
    writeFile(file, text);
    ++checked;
    // With --parse the file is read but not evaluated, so no flake input has to be fetched.
    auto r = run({nix, "--parse", file});
    EXPECT_EQ(r.status, 0) << path << ":\n" << r.output;
  }
  EXPECT_GE(checked, 1);
}

TEST(Catalogue, TextFilesUseLFAndEndWithALineFeed) {
  for (const auto& [path, text] : catalogue()) {
    EXPECT_EQ(text.find('\r'), std::string::npos) << path;
    EXPECT_FALSE(text.empty()) << path;
    // The emptiness test is repeated because the EXPECT above carries on after a failure, and
    // back() on an empty string is undefined.
    EXPECT_TRUE(!text.empty() && text.back() == '\n') << path;
  }
}

TEST(Catalogue, OwnedWorkflowsBeginWithTheirMarker) {
  struct Case {
    const char* path;
    const char* head;
  };
  for (const Case& c : std::vector<Case>{
           {"pages/static.yml", "# Managed by Vestak: pages\n# Generator: static\n"},
           {"pages/hugo.yml", "# Managed by Vestak: pages\n# Generator: hugo\n"},
           {"pages/jekyll.yml", "# Managed by Vestak: pages\n# Generator: jekyll\n"},
           {"social/vestak-social.yml", "# Managed by Vestak: social\n"},
           {".github/workflows/vestak-wiki.yml", "# Managed by Vestak: wiki\n"},
       }) {
    auto text = Content(c.path);
    ASSERT_TRUE(text.ok()) << c.path;
    // rfind() with position 0 matches only at the very start, so a marker further down, after a
    // blank line or another comment, does not count.
    EXPECT_EQ(text->rfind(c.head, 0), 0u) << c.path;
  }
}

TEST(Catalogue, PlaceholdersStandWhereTheirWritersLookForThem) {
  struct Case {
    const char* path;
    const char* placeholder;
    size_t times;
  };
  // Many entries include the quotes, indentation or line feeds around the placeholder, so its
  // place is tested along with its number. "\n[[VESTAK_GO_BUILDS]]\n", for example, matches only a
  // line that holds nothing else.
  for (const Case& c : std::vector<Case>{
           {".github/FUNDING.yml", "\"{{GITHUB_USERNAME}}\"", 1},
           {".github/ISSUE_TEMPLATE/config.yml", "{{SUPPORT_URL}}", 1},
           {"SECURITY.md", "{{ADVISORY_URL}}", 1},
           {".goreleaser.yaml", "\n[[VESTAK_GO_BUILDS]]\n", 1},
           {".goreleaser.yaml", "    ids: [[VESTAK_GO_PACKAGE_IDS]]\n", 1},
           {".goreleaser.yaml", "\n[[VESTAK_GO_PACKAGE_METADATA]]\n", 1},
           {".goreleaser.yaml", "\n[[VESTAK_GO_DOCKERS]]\n", 1},
           {".github/workflows/build-go.yml", "[[[VESTAK_DEFAULT_BRANCH]]]", 2},
           {".github/workflows/build-go.yml", "\n[[VESTAK_GO_JOB_GUARD]]\n", 5},
           {"social/vestak-social.yml", "'{{SCHEDULE}}'", 1},
           {"social/vestak-social.yml", "'{{BRANCH}}'", 1},
           {"pages/index.html", "{{PROJECT_NAME}}", 6},
           {"pages/index.html", "{{DESCRIPTION}}", 4},
           {"pages/index.html", "{{SITE_URL}}", 2},
           {"pages/index.html", "{{YEAR}}", 1},
           {"pages/index.html", "<!-- vestak:navigation:start -->", 1},
           {"pages/index.html", "<!-- vestak:navigation:end -->", 1},
           {"pages/index.html", "<!-- vestak:footer-navigation:start -->", 1},
           {"pages/index.html", "<!-- vestak:footer-navigation:end -->", 1},
           {"pages/index.html", "<!-- vestak:license:start -->", 1},
           {"pages/index.html", "<!-- vestak:license:end -->", 1},
           {"pages/index.html", "<!-- vestak:links:start -->", 1},
           {"pages/index.html", "<!-- vestak:links:end -->", 1},
       }) {
    auto text = Content(c.path);
    ASSERT_TRUE(text.ok()) << c.path;
    size_t n = 0;
    // The search moves on by one character, not by the whole match, because patterns that begin
    // and end with a line feed can share it: two such lines in a row count as two.
    for (size_t at = text->find(c.placeholder); at != std::string::npos; at = text->find(c.placeholder, at + 1)) ++n;
    EXPECT_EQ(n, c.times) << c.path << ": " << c.placeholder;
  }
  // The social template holds no other "{{" than its two placeholders
  // (GitHub's own "${{" expressions aside).
  auto social = Content("social/vestak-social.yml");
  ASSERT_TRUE(social.ok());
  size_t braces = 0;
  // Moves past both braces, so a pair is counted once. The test for position 0 has to come before
  // the look at the character in front.
  for (size_t at = social->find("{{"); at != std::string::npos; at = social->find("{{", at + 2)) {
    if (at == 0 || (*social)[at - 1] != '$') ++braces;
  }
  EXPECT_EQ(braces, 2u);
  // The Go build workflow's guarded jobs each have one header line.
  auto go = Content(".github/workflows/build-go.yml");
  ASSERT_TRUE(go.ok());
  // Here the guard has to follow the job's header directly. These five jobs account for all five
  // guard lines counted above, so none is left for the three jobs checked after them.
  for (const char* job : {"lint-code", "lint-actions", "coverage", "test", "security"}) {
    std::string header = std::string("\n  ") + job + ":\n[[VESTAK_GO_JOB_GUARD]]\n";
    EXPECT_NE(go->find(header), std::string::npos) << job;
  }
  for (const char* job : {"sentinel", "snapshot", "release"}) {
    EXPECT_NE(go->find(std::string("\n  ") + job + ":\n"), std::string::npos) << job;
  }
}

TEST(Catalogue, WorkflowsGrantNothingAtTheTopAndAvoidPullRequestTarget) {
  for (const auto& [path, text] : catalogue()) {
    if (!isWorkflow(path)) continue;
    // The line feeds on both sides pin the key to the first column, so an empty permissions block
    // inside a job does not satisfy this.
    EXPECT_NE(text.find("\npermissions: {}\n"), std::string::npos) << path;
    EXPECT_EQ(text.find("pull_request_target"), std::string::npos) << path;
    // Every job states its own permissions.
    size_t jobs = 0, perms = 0;
    size_t at = text.find("\njobs:\n");
    // Being fatal, this ends the whole test, so the files after the failing one are not looked at.
    ASSERT_NE(at, std::string::npos) << path;
    std::string body = text.substr(at);
    for (size_t p = body.find("\n  "); p != std::string::npos; p = body.find("\n  ", p + 1)) {
      // A job is a line indented by exactly two spaces that is not a comment: "\n  build:" counts,
      // while "\n    steps:" has a space in the tested place. A top-level key with children after
      // jobs: would have them counted as jobs too.
      if (body.size() > p + 3 && body[p + 3] != ' ' && body[p + 3] != '#') ++jobs;
    }
    for (size_t p = body.find("\n    permissions:"); p != std::string::npos; p = body.find("\n    permissions:", p + 1)) ++perms;
    EXPECT_EQ(perms, jobs) << path;
    // How actions are referenced: action_pins_test.cpp.
  }
}

TEST(Catalogue, PagesTemplatesPinTheReleasedActions) {
  // The order is part of the expectation, because the whole list is compared with the uses in file
  // order.
  const std::vector<std::string> common = {
      "actions/checkout@3d3c42e5aac5ba805825da76410c181273ba90b1  # v7.0.1",
      "actions/configure-pages@45bfe0192ca1faeb007ade9deae92b16b8254a0d  # v6.0.0",
      "actions/upload-pages-artifact@fc324d3547104276b827a68afc52ff2a11cc49c9  # v5.0.0",
      "actions/deploy-pages@368f82528645a54fb793d4d04e342629a3f51346  # v5.0.1"};
  for (const char* generator : {"static", "hugo", "jekyll"}) {
    auto text = Content(std::string("pages/") + generator + ".yml");
    ASSERT_TRUE(text.ok()) << generator;
    // Each action by its commit ID, the release in the comment after it.
    std::vector<std::string> uses;
    for (size_t p = text->find("uses: "); p != std::string::npos; p = text->find("uses: ", p + 1)) {
      // "uses: " is 6 characters long, so this takes the rest of the line, including the comment
      // with the release.
      uses.push_back(text->substr(p + 6, text->find('\n', p) - p - 6));
    }
    std::vector<std::string> want = common;
    if (std::string(generator) == "jekyll") {
      // Position 2 puts the Ruby setup after checkout and configure-pages and before the upload.
      want.insert(want.begin() + 2, "ruby/setup-ruby@95ef2b042f9d7a56d8268cba8559e2842e2ad01b  # v1.321.0");
    }
    EXPECT_EQ(uses, want) << generator;
  }
}

// The vendor-hash workflow runs the pull request's build without a token
// and pushes only for Dependabot's Go module branches of this repository.
TEST(Catalogue, VendorHashWorkflowKeepsItsTokenToThePush) {
  auto text = Content(".github/workflows/vestak-vendor-hash.yml");
  ASSERT_TRUE(text.ok());
  // The trailing && is part of the first three texts, so each has to be joined to a further
  // condition and not merely be present.
  for (const char* guard : {"github.event.pull_request.head.repo.full_name == github.repository &&",
                            "github.event.pull_request.user.login == 'dependabot[bot]' &&",
                            "github.actor == 'dependabot[bot]' &&",
                            "startsWith(github.event.pull_request.head.ref, 'dependabot/go_modules/')"}) {
    EXPECT_NE(text->find(guard), std::string::npos) << guard;
  }
  size_t build = text->find("nix build .#default");
  size_t push = text->find("- name: Push the vendor hash");
  size_t token = text->find("${{ github.token }}");
  ASSERT_NE(build, std::string::npos);
  ASSERT_NE(push, std::string::npos);
  // `token` is the first place where the expression stands, so nothing before the push step can
  // hold it; the next check rules out a second use.
  EXPECT_GT(token, push) << "the token must not reach the step that builds the pull request";
  EXPECT_EQ(text->find("${{ github.token }}", token + 1), std::string::npos);
  EXPECT_EQ(text->find("secrets."), std::string::npos);
  // By default actions/checkout keeps its token for later git commands, so the workflow has to
  // switch that off.
  EXPECT_NE(text->find("persist-credentials: false"), std::string::npos);
}

// The starter stylesheet declares none of the colour roles the social
// cards read; every role it uses falls back to the property of the CSS
// framework that the starter page links, so the page is styled either way.
TEST(Catalogue, StarterStylesheetUsesTheLinkedFrameworksColours) {
  auto css = Content("pages/style.css");
  auto html = Content("pages/index.html");
  ASSERT_TRUE(css.ok() && html.ok());
  EXPECT_NE(html->find("href=\"https://cdn.jsdelivr.net/npm/@picocss/pico@2/css/pico.min.css\""), std::string::npos);
  size_t uses = 0;
  // For a role named text, the expected form is var(--mu-text, var(--pico-text)). The name runs
  // from behind the 5 characters of "--mu-" to the first character that cannot belong to it, here
  // the comma.
  for (size_t p = css->find("--mu-"); p != std::string::npos; p = css->find("--mu-", p + 1)) {
    size_t end = css->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", p + 5);
    std::string name = css->substr(p + 5, end - p - 5);
    // Has to come before the next line, which reads the character at `end`.
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE((*css)[end], ':') << "declares --mu-" << name;
    EXPECT_EQ(css->substr(p - 4, 4), "var(") << name;
    // The 15 is ", var(--pico-" with 13 characters plus the two closing brackets; the length of
    // the name is added to it.
    EXPECT_EQ(css->substr(end, 15 + name.size()), ", var(--pico-" + name + "))") << name;
    ++uses;
  }
  EXPECT_GE(uses, 5u);
}

TEST(Catalogue, SocialWorkflowRefusesToReplaceTheDefaultBranch) {
  auto text = Content("social/vestak-social.yml");
  ASSERT_TRUE(text.ok());
  // Positions in the text stand for the order of execution, so the comparison with the default
  // branch has to be written above the forced push.
  size_t check = text->find("[ \"$branch\" = \"$default_branch\" ]");
  size_t push = text->find("git push --quiet --force");
  ASSERT_NE(check, std::string::npos);
  ASSERT_NE(push, std::string::npos);
  EXPECT_LT(check, push);
}

}  // namespace
}  // namespace vestak::swatch
