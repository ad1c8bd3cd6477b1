/*
 * Checks that a configuration survives being written as YAML and loaded again, and that the text
 * has the expected layout. The usual path is to load YAML or fill a Config by hand, render it with
 * a fixed date and verb, compare whole lines including their indentation, then load the text again
 * and compare the Config. Tests of file handling call Write on a temporary directory instead and
 * look at what is left there. Most expectations quote exact output, so a change to the layout or
 * to the scalar styles has to be made here too.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/config/defaults.hpp"
#include "internal/config/load.hpp"
#include "internal/config/writer.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::config {
namespace {

using testsupport::TempDir;

// getline drops the line breaks and adds no empty element for the final one, so back() is the last
// written line. Blank lines inside the text are kept as empty strings.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Compares the whole line, so wrong indentation or a trailing comment makes it fail. "#
// variables:" therefore does not count as "variables:".
bool HasLine(const std::string& text, const std::string& line) {
  for (const auto& l : SplitLines(text)) {
    if (l == line) return true;
  }
  return false;
}

// Goes through a real file because Load takes a directory. The check is an EXPECT because ASSERT
// can't be used in a function that returns a value; after a failure the caller goes on with an
// empty Config.
Config LoadText(const std::string& yaml) {
  TempDir dir;
  dir.WriteFile(".vestak.yml", yaml);
  auto got = Load(dir.path());
  EXPECT_TRUE(got.ok()) << got.error().Message() << "\n" << yaml;
  return got.ok() ? *got : Config{};
}

std::string Rendered(const Config& cfg) {
  // The fixed date and verb make two renderings of equal configurations comparable as text.
  auto text = RenderConfig(cfg, "2026-01-02", "Refitted");
  EXPECT_TRUE(text.ok()) << text.error().Message();
  return text.ok() ? *text : std::string();
}

TEST(WriteConfig, DefaultConfigurationRoundTrips) {
  auto cfg = DefaultConfig("MIT");
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  TempDir dir;
  // Write returns an Error that is true on failure, so success is asserted with ASSERT_FALSE.
  ASSERT_FALSE(Write(dir.path(), *cfg, "2026-01-02", "Initially fitted"));
  const std::string first = dir.ReadFile(".vestak.yml");

  const std::vector<std::string> head = {"# Initially fitted by vestak on 2026-01-02",
                                         "license: MIT",
                                         "",
                                         "languages:",
                                         "  go: false",
                                         "  rust: false",
                                         "  python: false",
                                         "  shell: false",
                                         "  javascript: false"};
  auto lines = SplitLines(first);
  ASSERT_GT(lines.size(), head.size());
  // The size check just before this guards the iterator range, which would otherwise run past the
  // end of a short file.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
  EXPECT_EQ(lines[lines.size() - 2], "  - path: .vestak.yml");
  EXPECT_EQ(lines.back(), "    alteration: always");
  EXPECT_EQ(first.back(), '\n');
  // The file must end in one line break and not in a blank line.
  EXPECT_NE(first.substr(first.size() - 2), "\n\n");
  // Labels quoted as their values need.
  EXPECT_TRUE(HasLine(first, "    color: \"179299\""));
  // 179299 consists of digits and would load as a number, so it is quoted above. The letters in
  // d20f39 let it stay plain.
  EXPECT_TRUE(HasLine(first, "    color: d20f39"));
  EXPECT_TRUE(HasLine(first, "    description: \"Something isn't working\""));
  // No variables: only the commented example.
  EXPECT_TRUE(HasLine(first, "# variables:"));
  EXPECT_TRUE(HasLine(first, "#     value: \"eu-west-2\""));
  EXPECT_FALSE(HasLine(first, "variables:"));
  EXPECT_TRUE(HasLine(first, "    schedule: \"0 4 * * *\""));
  // Entries of a list stand apart by one blank line.
  EXPECT_NE(first.find("\nlabels:\n  - name: bug\n    color: d20f39\n    description: \"Something isn't working\"\n\n"
                       "  - name: documentation\n"),
            std::string::npos);
  EXPECT_NE(first.find("\nswatches:\n  - path: .github/dependabot.yml\n    alteration: first-fit\n\n"
                       "  - path: .github/FUNDING.yml\n"),
            std::string::npos);

  auto loaded = Load(dir.path());
  ASSERT_TRUE(loaded.ok()) << loaded.error().Message();
  EXPECT_EQ(*loaded, *cfg);

  // Writing the loaded configuration again must give the same bytes, so repeated runs cause no
  // changes in the file.
  ASSERT_FALSE(Write(dir.path(), *loaded, "2026-01-02", "Initially fitted"));
  EXPECT_EQ(dir.ReadFile(".vestak.yml"), first);
}

// Names in the directory that a write may leave behind.
std::vector<std::string> TemporaryConfigFiles(const std::string& dir) {
  std::vector<std::string> names;
  // A directory that can't be opened gives an empty list, the same result as one without
  // leftovers.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // rfind with position 0 can match only at the start of the name, so this is a prefix test.
      if (n.rfind(std::string(kTemporaryConfigPrefix), 0) == 0) names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// A rewrite of an existing file keeps its mode and leaves no temporary
// file, whether it succeeds or fails once the temporary file exists.
TEST(WriteConfig, RewriteKeepsTheModeAndLeavesNoTemporaryFile) {
  auto cfg = DefaultConfig("MIT");
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  TempDir dir;
  dir.WriteFile(".vestak.yml", "license: Old\n");
  // 0640 denies others any access, so a rewrite that fell back to a common mode such as 0644 would
  // be noticed.
  ASSERT_EQ(chmod(dir.Join(".vestak.yml").c_str(), 0640), 0);

  WriteOptions failing;
  // The hook runs once the temporary file exists, and its error stands in for a failed write. The
  // old content must survive and the temporary file must be gone.
  failing.afterTemporaryCreated = [](const platform::RootFS&, std::string_view) { return Error::New("disk full"); };
  Error err = Write(dir.path(), *cfg, "2026-01-02", "Refitted", failing);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "disk full");
  EXPECT_EQ(dir.ReadFile(".vestak.yml"), "license: Old\n");
  EXPECT_TRUE(TemporaryConfigFiles(dir.path()).empty());

  ASSERT_FALSE(Write(dir.path(), *cfg, "2026-01-02", "Refitted"));
  struct stat st {};
  ASSERT_EQ(stat(dir.Join(".vestak.yml").c_str(), &st), 0);
  // The mask removes the file type bits from st_mode and leaves the permission bits, including
  // setuid, setgid and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(TemporaryConfigFiles(dir.path()).empty());
  auto back = Load(dir.path());
  ASSERT_TRUE(back.ok()) << back.error().Message();
  EXPECT_EQ(*back, *cfg);
}

TEST(WriteConfig, DefaultConfigurationPassesYamllint) {
  // The tool is optional on a developer's machine, so the test is skipped and not failed when the
  // shell can't find it.
  if (std::system("command -v yamllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "yamllint not installed";
  auto cfg = DefaultConfig("MIT");
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  TempDir dir;
  ASSERT_FALSE(Write(dir.path(), *cfg, "2026-01-02", "Initially fitted"));
  // With -s, warnings also give a non-zero exit status. The disabled rules cover things the layout
  // does on purpose, such as long comment lines and no "---" at the start.
  std::string cmd = "yamllint -s -d '{extends: default, rules: {line-length: disable, document-start: disable, "
                    "truthy: disable, comments: {min-spaces-from-content: 1}, comments-indentation: disable}}' '" +
                    dir.Join(".vestak.yml") + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << dir.ReadFile(".vestak.yml");
}

// Written partly in forms the writer does not produce, such as the flow list [cli, yaml] and an
// unquoted variable value. The rendered text therefore differs from this one, although both load
// to the same Config.
constexpr char kRichConfig[] = R"(license: Apache-2.0
languages:
  go:
    enabled: true
    ffmpeg-brasken: true
    ebitengine:
      enabled: true
      android:
        enabled: true
  python: true
mcp:
  playwright: true
repository:
  description: "A tool: for things"
  homepage: https://example.org
  topics: [cli, yaml]
  merge_commit_title: PR_TITLE
  merge_commit_message: PR_BODY
immutable_releases:
  enabled: true
actions:
  enabled: true
  allowed_actions: selected
  github_owned_allowed: true
  verified_allowed: false
  patterns_allowed: ["actions/*@*"]
  artifact_and_log_retention:
    days: 30
  fork_pr_contributor_approval:
    approval_policy: all_external_contributors
code_scanning:
  state: configured
  languages: [go, python]
code_quality:
  state: not-configured
ruleset:
  enforcement: disabled
  bypass_actors:
    - actor_id: 4
      actor_type: RepositoryRole
      bypass_mode: pull_request
    - actor_type: DeployKey
      bypass_mode: always
  conditions:
    ref_name:
      include: ["~DEFAULT_BRANCH", "release/*"]
  rules:
    deletion: true
    required_status_checks:
      enabled: true
      parameters:
        strict_required_status_checks_policy: true
        required_status_checks:
          - context: build
            integration_id: 15368
          - context: "lint: all"
    code_scanning:
      enabled: true
      parameters:
        code_scanning_tools:
          - tool: CodeQL
            alerts_threshold: all
            security_alerts_threshold: critical
pages:
  enabled: true
  path: site
  cname: ""
  links:
    email: hi@example.org
    website: https://example.org
social:
  enabled: true
  accent: "#ff0000"
  og:
    terminal: ["$ vestak fit", "done"]
  live:
    schedule: "0 5 * * 1"
labels:
  - name: bug
    color: "179299"
    description: "Needs a fix: soon"
variables:
  - name: REGION
    value: eu-west-2
swatches:
  - path: SUPPORT.md
    alteration: never
)";

TEST(WriteConfig, RichConfigurationRoundTrips) {
  Config cfg = LoadText(kRichConfig);
  std::string text = Rendered(cfg);
  // Compares configurations and not texts, because the writer brings the input into its own
  // layout.
  EXPECT_EQ(LoadText(text), cfg) << text;
  // The writer's own output must be stable: loading and rendering it once more changes nothing.
  EXPECT_EQ(Rendered(LoadText(text)), text);
  for (const char* line : {
           "  go:", "    ffmpeg-brasken: true", "    ebitengine:", "        enabled: true",
           "  description: 'A tool: for things'", "  artifact_and_log_retention:", "    days: 30",
           "    - actor_id: 4", "      actor_type: RepositoryRole", "    - actor_type: DeployKey",
           "          - context: build", "            integration_id: 15368", "          - context: 'lint: all'",
           "          - tool: CodeQL", "            security_alerts_threshold: critical", "  cname: \"\"",
           "    email: \"hi@example.org\"", "  accent: \"#ff0000\"", "      - $ vestak fit",
           "    schedule: \"0 5 * * 1\"", "    color: \"179299\"", "    description: 'Needs a fix: soon'", "    value: \"eu-west-2\"",
           "    alteration: never"}) {
    EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
  }
  // Links keep the order they were written in.
  EXPECT_LT(text.find("    email: \"hi@example.org\""), text.find("    website: https://example.org"));
}

TEST(WriteConfig, QuotesValuesByTheirContent) {
  Config cfg = LoadText(
      "repository:\n"
      "  description: \"\"\n"
      "  topics: [a, b]\n"
      "  has_wiki: false\n"
      "  default_workflow_permissions: read\n"
      "variables:\n"
      "  - name: EMPTY\n    value: \"\"\n"
      "  - name: FLAG\n    value: \"true\"\n"
      "social:\n  readme:\n    sponsors: \"true\"\n");
  std::string text = Rendered(cfg);
  EXPECT_TRUE(HasLine(text, "  description: \"\"")) << text;
  EXPECT_TRUE(HasLine(text, "    value: \"\"")) << text;
  EXPECT_TRUE(HasLine(text, "    value: \"true\"")) << text;
  // Without the quotes, this text would be read as a boolean on the next load.
  EXPECT_TRUE(HasLine(text, "    sponsors: \"true\"")) << text;
  EXPECT_NE(text.find("\nvariables:\n  - name: EMPTY\n    value: \"\"\n\n  - name: FLAG\n    value: \"true\"\n"),
            std::string::npos)
      << text;
  // topics comes after every other repository key.
  auto lines = SplitLines(text);
  auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  EXPECT_GT(at("  topics:"), at("  default_workflow_permissions: read"));
  // Items of a list in a section stand at column 4, two deeper than their key.
  EXPECT_EQ(lines[static_cast<size_t>(at("  topics:")) + 1], "    - a");
}

TEST(WriteConfig, DescriptionsTakeTheStyleTheyNeed) {
  // The rows pair a value with the style it needs. " #" would start a comment and ": " a mapping,
  // so both force quotes. A backslash is literal in a plain scalar, so \U0001F600 stays as it is;
  // beside an emoji the text is double-quoted, where the backslash must be doubled.
  struct Row {
    std::string value, line;
  } rows[] = {
      {"", "  description: \"\""},
      {" leading", "  description: ' leading'"},
      {"key: value", "  description: 'key: value'"},
      {"issue #1", "  description: \"issue #1\""},
      {"party \xf0\x9f\x8e\x89", "  description: \"party \xf0\x9f\x8e\x89\""},
      {"\\U0001F600", "  description: \\U0001F600"},
      {"\\U0001F600 \xf0\x9f\x98\x80", "  description: \"\\\\U0001F600 \xf0\x9f\x98\x80\""},
  };
  for (const auto& row : rows) {
    // The Config is filled by hand, so the result depends only on the value and not on how some
    // input file quoted it.
    Config cfg;
    cfg.Repository.emplace();
    cfg.Repository->Description = row.value;
    std::string text = Rendered(cfg);
    EXPECT_TRUE(HasLine(text, row.line)) << text;
    // The expected line alone would not show that the quoting is right; loading it must give back
    // the exact bytes.
    EXPECT_EQ(LoadText(text).Repository->Description, row.value);
  }
}

TEST(WriteConfig, InvalidUTF8FailsBeforeAnyFileIsTouched) {
  Config cfg;
  cfg.Repository.emplace();
  // The byte 0xff can't occur in valid UTF-8, so encoding the description fails.
  cfg.Repository->Description = std::string("bad\xff");
  TempDir dir;
  Error err = Write(dir.path(), cfg, "2026-01-02", "Refitted");
  ASSERT_TRUE(err);
  // Only the start of the message is fixed: the prefix from Write followed by that of the emitter.
  // The detail after it is left open.
  EXPECT_EQ(err.Message().rfind("rendering config template: encoding YAML scalar: ", 0), 0u) << err.Message();
  EXPECT_FALSE(dir.Exists(".vestak.yml"));
}

TEST(WriteConfig, MarksAnInferredHomepage) {
  Config cfg;
  cfg.Repository.emplace();
  cfg.Repository->Homepage = "https://example.org";
  // Equal values mean the homepage was not declared by the user, which is the case that gets the
  // marker.
  cfg.InferredHomepage = "https://example.org";
  std::string text = Rendered(cfg);
  EXPECT_TRUE(HasLine(text, "  homepage: https://example.org # vestak: inferred homepage \"https://example.org\""))
      << text;
  Config back = LoadText(text);
  EXPECT_EQ(back.InferredHomepage, "https://example.org");
  EXPECT_FALSE(HomepageDeclared(back));

  // The user edits the value but not the comment: the homepage becomes theirs.
  std::string edited = text;
  edited.replace(edited.find("homepage: https://example.org"), 29, "homepage: https://mine.example");
  Config mine = LoadText(edited);
  EXPECT_TRUE(mine.InferredHomepage.empty());
  EXPECT_TRUE(HomepageDeclared(mine));
  // The marker no longer matches the value, so Load drops it and the next rendering must not bring
  // it back.
  std::string again = Rendered(mine);
  EXPECT_TRUE(HasLine(again, "  homepage: https://mine.example")) << again;
  EXPECT_EQ(again.find("inferred homepage"), std::string::npos);
}

TEST(WriteConfig, MarksAQuotedInferredHomepage) {
  Config cfg;
  cfg.Repository.emplace();
  // The '#' in the address calls for a quoted scalar, so this checks that the marker lands after
  // the closing quote and can still be read from there.
  cfg.Repository->Homepage = "https://example.org/@me#top";
  cfg.InferredHomepage = *cfg.Repository->Homepage;
  std::string text = Rendered(cfg);
  EXPECT_TRUE(HasLine(text, "  homepage: \"https://example.org/@me#top\" # vestak: inferred homepage "
                            "\"https://example.org/@me#top\""))
      << text;
  EXPECT_EQ(LoadText(text).InferredHomepage, "https://example.org/@me#top");
}

TEST(WriteConfig, EmptyPagesAndBypassActors) {
  Config cfg = LoadText("pages: {}\nruleset:\n  bypass_actors: []\n");
  std::string text = Rendered(cfg);
  auto lines = SplitLines(text);
  auto pages = std::find(lines.begin(), lines.end(), "pages: {}");
  ASSERT_NE(pages, lines.end()) << text;
  EXPECT_EQ(*(pages + 1), "  # branch: main");
  // Seven comment lines follow "pages: {}", the first at +1 and the last at +7. Adding or removing
  // an example in RenderConfig shifts this offset.
  EXPECT_EQ(*(pages + 7), "  #   email: hello@example.com");
  auto actors = std::find(lines.begin(), lines.end(), "  bypass_actors: []");
  ASSERT_NE(actors, lines.end()) << text;
  // For an empty list the three hints stand directly above the key, so actor_type is three lines
  // up and the role ids two.
  EXPECT_EQ((actors - 3)->rfind("  # actor_type: ", 0), 0u);
  EXPECT_EQ(*(actors - 2), "  # RepositoryRole actor_id: 2 maintain, 4 write, 5 admin");
  EXPECT_EQ(LoadText(text), cfg);
}

// Sections and records declared empty are written as {} and read back as
// declared, not as absent.
TEST(WriteConfig, EmptySectionsReadBackAsDeclared) {
  struct Row {
    std::string yaml, line;
  } rows[] = {
      {"repository: {}\n", "repository: {}"},
      {"actions: {}\n", "actions: {}"},
      {"code_scanning: {}\n", "code_scanning: {}"},
      {"code_quality: {}\n", "code_quality: {}"},
      {"ruleset: {}\n", "ruleset: {}"},
      {"immutable_releases: {}\n", "immutable_releases: {}"},
      {"actions:\n  artifact_and_log_retention: {}\n", "  artifact_and_log_retention: {}"},
      {"actions:\n  fork_pr_contributor_approval: {}\n", "  fork_pr_contributor_approval: {}"},
      {"ruleset:\n  conditions: {}\n", "  conditions: {}"},
      {"ruleset:\n  conditions:\n    ref_name: {}\n", "    ref_name: {}"},
      {"ruleset:\n  rules: {}\n", "  rules: {}"},
      {"ruleset:\n  rules:\n    pull_request: {}\n", "    pull_request: {}"},
      {"ruleset:\n  rules:\n    pull_request:\n      parameters: {}\n", "      parameters: {}"},
      {"social: {}\n", "social: {}"},
      {"social:\n  og: {}\n", "  og: {}"},
      {"social:\n  readme:\n    star_history: {}\n", "    star_history: {}"},
      {"languages: {}\n", "languages: {}"},
      {"mcp: {}\n", "mcp: {}"},
  };
  // The line check shows that "{}" sits at the right depth, and the comparison after loading shows
  // that an empty record is not mistaken for an absent one.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.yaml);
    Config cfg = LoadText(row.yaml);
    std::string text = Rendered(cfg);
    EXPECT_TRUE(HasLine(text, row.line)) << text;
    EXPECT_EQ(LoadText(text), cfg) << text;
  }
}

TEST(WriteConfig, SwatchPathsGoThroughTheEmitter) {
  Config cfg;
  // The second path holds both " #" and ": ", which would end a plain scalar early, so it has to
  // be quoted. The first needs nothing and stays plain.
  cfg.Swatches = {{"SUPPORT.md", "always"}, {"docs/odd #1: notes.md", "never"}};
  std::string text = Rendered(cfg);
  EXPECT_TRUE(HasLine(text, "  - path: SUPPORT.md")) << text;
  EXPECT_TRUE(HasLine(text, "  - path: \"docs/odd #1: notes.md\"")) << text;
  EXPECT_EQ(LoadText(text).Swatches, cfg.Swatches);
}

TEST(WriteConfig, LanguagesWithGoOptions) {
  // Covers two choices of form: `ebitengine` as a mapping whose only key is `enabled`, and
  // `typescript` in place of `javascript`. Both must come back as written.
  Config cfg = LoadText(
      "languages:\n  go:\n    enabled: true\n    cgo: true\n    ebitengine:\n      enabled: true\n"
      "  typescript: true\n");
  std::string text = Rendered(cfg);
  EXPECT_NE(text.find("languages:\n  go:\n    enabled: true\n    cgo: true\n    ebitengine:\n      enabled: true\n"
                      "  typescript: true\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(LoadText(text), cfg);
}

// The date depends on the clock, so only the shape is checked: ten characters with hyphens at
// positions 4 and 7.
TEST(TodayDate, IsAnIsoDate) {
  std::string date = TodayDate();
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[4], '-');
  EXPECT_EQ(date[7], '-');
}

}  // namespace
}  // namespace vestak::config
