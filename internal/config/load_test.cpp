/*
 * Exercises the loader mostly through real files written into temporary directories, and compares
 * the outcome with the expected error text or the decoded Config. A table of cases fixes exact
 * messages for the structural and semantic checks; single tests then cover Git paths, prefixes,
 * retired swatches and the homepage marker. The last group covers the file layer: the size limit,
 * a missing file or directory, and entries that are not regular files. Tests that need a file make
 * their own TempDir, so they share no state and can run in any order.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "internal/config/load.hpp"
#include "internal/platform/rootfs.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::config {
namespace {

using testsupport::TempDir;

// The list exactly as the error message prints it, in alphabetical order. A new top-level section
// has to be added here as well, or the UnknownTopLevelKeys case fails.
constexpr char kTopLevelKeys[] =
    "actions, code_quality, code_scanning, immutable_releases, labels, languages, license, mcp, pages, "
    "repository, ruleset, social, swatches, variables";

// One refused configuration. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct LoadCase {
  std::string name;
  std::string yaml;
  std::string want;  // the exact message
};

class LoadMessages : public ::testing::TestWithParam<LoadCase> {};

// The whole message is compared, prefix included, so rewording any error the table covers means
// changing its row. The refusal is asserted first because there is no error to read from a
// successful result.
TEST_P(LoadMessages, RefusesWithTheExactMessage) {
  const auto& c = GetParam();
  TempDir dir;
  dir.WriteFile(".vestak.yml", c.yaml);
  auto got = Load(dir.path());
  ASSERT_FALSE(got.ok()) << "loaded: " << c.yaml;
  EXPECT_EQ(got.error().Message(), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LoadMessages,
    ::testing::Values(
        // variables
        LoadCase{"VariablesNull", "variables:\n", "parsing config: variables must be a sequence"},
        LoadCase{"VariablesMapping", "variables: {a: b}\n", "parsing config: variables must be a sequence"},
        LoadCase{"VariableScalar", "variables: [x]\n", "parsing config: variable[0]: entry must be a mapping"},
        LoadCase{"VariableNoValue", "variables:\n  - name: A\n", "parsing config: variable[0]: value is required"},
        LoadCase{"VariableNoName", "variables:\n  - value: x\n", "parsing config: variable[0]: name is required"},
        LoadCase{"VariableNumberValue", "variables:\n  - name: A\n    value: 1\n",
                 "parsing config: variable[0]: value must be a string"},
        LoadCase{"VariableUnknownKey", "variables:\n  - name: A\n    value: x\n    note: y\n",
                 "parsing config: variable[0]: unrecognised setting \"note\", valid settings: name, value"},
        LoadCase{"VariableDuplicateKey", "variables:\n  - name: A\n    name: B\n    value: x\n",
                 "parsing config: variable[0]: duplicate setting \"name\""},
        LoadCase{"VariableAliasName", "repository:\n  description: &d x\nvariables:\n  - name: *d\n    value: x\n",
                 "parsing config: variable[0]: name must be a string"},
        LoadCase{"VariableDuplicateValueFlow", "variables:\n  - {name: A, value: x, value: y}\n",
                 "parsing config: variable[0]: duplicate setting \"value\""},
        LoadCase{"VariableSecondEntry", "variables:\n  - name: A\n    value: x\n  - name: B\n",
                 "parsing config: variable[1]: value is required"},
        LoadCase{"VariableAliasEntry",
                 "labels:\n  - &v {name: A, color: ffffff, description: x}\nvariables:\n  - *v\n",
                 "parsing config: variable[0]: entry must be a mapping"},
        LoadCase{"VariablesAlias", "repository: &r\n  has_wiki: true\nvariables: *r\n",
                 "parsing config: variables must be a sequence"},
        // pages
        LoadCase{"PagesNull", "pages:\n", "parsing config: pages must be a mapping"},
        LoadCase{"PagesAlias", "repository: &r\n  has_wiki: true\npages: *r\n",
                 "parsing config: pages must be a mapping"},
        LoadCase{"PagesNumberCNAME", "pages:\n  cname: 123\n", "parsing config: pages.cname must be a str"},
        LoadCase{"PagesQuotedEnabled", "pages:\n  enabled: \"true\"\n", "parsing config: pages.enabled must be a bool"},
        LoadCase{"PagesYesEnabled", "pages:\n  enabled: yes\n", "parsing config: pages.enabled must be a bool"},
        LoadCase{"PagesUnknownNumber", "pages:\n  foo: 1\n", "parsing config: pages.foo must be a str"},
        LoadCase{"PagesAliasValue", "repository:\n  description: &d x\npages:\n  path: *d\n",
                 "parsing config: pages.path must be a str"},
        LoadCase{"PagesLinksList", "pages:\n  links: [a]\n", "parsing config: pages.links must be a mapping"},
        LoadCase{"PagesLinksAliasValue",
                 "repository:\n  homepage: &h https://a.example\npages:\n  links:\n    website: *h\n",
                 "parsing config: pages.links keys and values must be strings"},
        LoadCase{"PagesAliasEnabled", "repository:\n  has_wiki: &t true\npages:\n  enabled: *t\n",
                 "parsing config: pages.enabled must be a bool"},
        LoadCase{"PagesDuplicateKey", "pages:\n  enabled: true\n  enabled: false\n",
                 "parsing config: line 3, column 3: mapping key \"enabled\" already defined at line 2, column 3"},
        LoadCase{"PagesLinksNumber", "pages:\n  links:\n    website: 1\n",
                 "parsing config: pages.links keys and values must be strings"},
        // social
        LoadCase{"SocialNull", "social:\n", "parsing config: social must be a mapping"},
        LoadCase{"SocialYesEnabled", "social:\n  enabled: yes\n", "parsing config: social.enabled must be a bool"},
        LoadCase{"SocialNumberTheme", "social:\n  theme: 1\n", "parsing config: social.theme must be a string"},
        LoadCase{"SocialAliasTheme", "repository:\n  description: &t dark\nsocial:\n  theme: *t\n",
                 "parsing config: social.theme must be a string"},
        LoadCase{"SocialOGScalar", "social:\n  og: 1\n", "parsing config: social.og must be a mapping"},
        LoadCase{"SocialOGTerminal", "social:\n  og:\n    terminal: [ok, 1]\n",
                 "parsing config: social.og.terminal[1] must be a string"},
        LoadCase{"SocialReadmePackages", "social:\n  readme:\n    packages: npm\n",
                 "parsing config: social.readme.packages must be a sequence"},
        LoadCase{"SocialReadmeNull", "social:\n  readme:\n", "parsing config: social.readme must be a mapping"},
        LoadCase{"SocialSponsorsNumber", "social:\n  readme:\n    sponsors: 3\n",
                 "parsing config: social.readme.sponsors must be a string or bool"},
        LoadCase{"SocialStarHistoryList", "social:\n  readme:\n    star_history: []\n",
                 "parsing config: social.readme.star_history must be a mapping"},
        LoadCase{"SocialMinDaysText", "social:\n  readme:\n    star_history:\n      min_days: \"30\"\n",
                 "parsing config: social.readme.star_history.min_days must be a int"},
        LoadCase{"SocialAlias", "repository: &r\n  has_wiki: true\nsocial: *r\n",
                 "parsing config: social must be a mapping"},
        LoadCase{"SocialLiveNull", "social:\n  live:\n", "parsing config: social.live must be a mapping"},
        LoadCase{"SocialLiveAlias", "repository: &r\n  has_wiki: true\nsocial:\n  live: *r\n",
                 "parsing config: social.live must be a mapping"},
        LoadCase{"SocialDuplicateKey", "social:\n  og:\n    output: a.png\n    output: b.png\n",
                 "parsing config: line 4, column 5: mapping key \"output\" already defined at line 3, column 5"},
        LoadCase{"SocialLiveBranch", "social:\n  live:\n    branch: true\n",
                 "parsing config: social.live.branch must be a string"},
        // languages
        LoadCase{"LanguagesNull", "languages:\n", "parsing config: languages must be a mapping"},
        LoadCase{"LanguagesQuotedFlag", "languages:\n  python: \"true\"\n",
                 "parsing config: languages.python must be a bool"},
        LoadCase{"LanguagesGoWithoutEnabled", "languages: {go: {cgo: true}}\n",
                 "parsing config: languages.go.enabled is required"},
        LoadCase{"LanguagesAlias", "repository: &r\n  has_wiki: true\nlanguages: *r\n",
                 "parsing config: languages must be a mapping"},
        LoadCase{"LanguagesAliasFlag", "repository:\n  has_wiki: &t true\nlanguages:\n  python: *t\n",
                 "parsing config: languages.python must be a bool"},
        LoadCase{"LanguagesAliasGo", "repository:\n  has_wiki: &t true\nlanguages:\n  go: *t\n",
                 "parsing config: languages.go must be a bool or mapping"},
        LoadCase{"LanguagesAliasGoEnabled", "repository:\n  has_wiki: &t true\nlanguages:\n  go:\n    enabled: *t\n",
                 "parsing config: languages.go.enabled must be a bool"},
        LoadCase{"LanguagesDuplicateKey", "languages:\n  go: true\n  go: false\n",
                 "parsing config: line 3, column 3: mapping key \"go\" already defined at line 2, column 3"},
        // mcp
        LoadCase{"MCPNull", "mcp:\n", "parsing config: mcp must be a mapping"},
        LoadCase{"MCPYes", "mcp:\n  playwright: yes\n", "parsing config: mcp.playwright must be a bool"},
        LoadCase{"MCPQuotedYes", "mcp:\n  playwright: \"yes\"\n", "parsing config: mcp.playwright must be a bool"},
        LoadCase{"MCPUnknownKeys", "mcp:\n  playwright: true\n  zed: 1\n  alpha: x\n",
                 "parsing config: unrecognised mcp setting \"alpha\" in config; valid settings: blender, playwright"},
        LoadCase{"MCPAlias", "repository: &r\n  has_wiki: true\nmcp: *r\n", "parsing config: mcp must be a mapping"},
        LoadCase{"MCPAliasFlag", "repository:\n  has_wiki: &t true\nmcp:\n  playwright: *t\n",
                 "parsing config: mcp.playwright must be a bool"},
        LoadCase{"MCPDuplicateKey", "mcp:\n  playwright: true\n  playwright: false\n",
                 "parsing config: line 3, column 3: mapping key \"playwright\" already defined at line 2, column 3"},
        // top level and swatches
        LoadCase{"InvalidUTF8", "license: MIT\nrepository:\n  description: \"a\xff\"\n",
                 "parsing config: line 3, column 18: invalid UTF-8 byte 0xff in YAML input"},
        LoadCase{"NULByte", std::string("license: MIT\n# \0 hidden\n", 24),
                 "parsing config: line 2, column 3: NUL byte in YAML input"},
        LoadCase{"DuplicateTopLevelKey", "repository: {has_wiki: true}\nrepository: {has_wiki: false}\n",
                 "parsing config: line 2, column 1: mapping key \"repository\" already defined at line 1, column 1"},
        LoadCase{"UnknownTopLevelKeys", "zeta: 1\nbeta: 2\n",
                 std::string("unrecognised top-level setting \"beta\" in config; valid settings: ") + kTopLevelKeys},
        LoadCase{"SwatchEmptyPath", "swatches:\n  - path: \"\"\n    alteration: always\n",
                 "swatch[0]: path must not be empty"},
        LoadCase{"SwatchUnknownAlteration", "swatches:\n  - path: SUPPORT.md\n    alteration: sometimes\n",
                 "swatch[0]: alteration must be \"always\", \"first-fit\", or \"never\", got \"sometimes\""},
        LoadCase{"SwatchTriggeredElsewhere", "swatches:\n  - path: SUPPORT.md\n    alteration: triggered\n",
                 "swatch[0]: alteration must be \"always\", \"first-fit\", or \"never\", got \"triggered\""},
        LoadCase{"RetiredWorkflowOtherWord",
                 "swatches:\n  - path: .github/workflows/vestak.yml\n    alteration: fired\n",
                 "swatch[0]: alteration must be \"always\", \"first-fit\", or \"never\", got \"fired\""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// Every configured path the tool writes to or reads from stays out of Git's
// own directory: a cloned `.vestak.yml` must not be able to aim a write at
// refs, hooks or objects.
TEST(Load, NoConfiguredPathReachesIntoAGitDirectory) {
  // An empty `want` means the text must load. The rows show that the match ignores case, applies
  // to any component and not just the first, and needs the whole component: `.github` and `a.git`
  // pass. `./.git/x` is refused for its dot component, so that check comes before the Git one.
  struct Row {
    std::string yaml, want;
  } rows[] = {
      {"pages:\n  path: .git/refs/tags\n", "pages.path \".git/refs/tags\" must not reach into a .git directory"},
      {"pages:\n  path: .git\n", "pages.path \".git\" must not reach into a .git directory"},
      {"pages:\n  path: .GIT/vestak\n", "pages.path \".GIT/vestak\" must not reach into a .git directory"},
      {"pages:\n  path: site/.Git/x\n", "pages.path \"site/.Git/x\" must not reach into a .git directory"},
      {"pages:\n  path: ./.git/x\n", "pages.path must not contain empty, dot, or traversal components"},
      {"social:\n  og:\n    output: .git/hooks/og.png\n",
       "social.og.output \".git/hooks/og.png\" must not reach into a .git directory"},
      {"social:\n  og:\n    output: .gIt/og.png\n",
       "social.og.output \".gIt/og.png\" must not reach into a .git directory"},
      {"social:\n  og:\n    image: .git/x.png\n",
       "social.og.image \".git/x.png\" must not reach into a .git directory"},
      // Names that only begin with ".git" are ordinary.
      {"pages:\n  path: .github/site\nsocial:\n  og:\n    output: .gitlab/og.png\n    image: a.git/x.png\n", ""},
  };
  for (const Row& row : rows) {
    // Goes straight to the parser, as no file behaviour is involved. The expected messages have no
    // "parsing" prefix because the path rules belong to the semantic checks.
    Result<Config> cfg = parseAndValidate(row.yaml, "config");
    // Success is mapped to an empty string so that one comparison serves both accepted and refused
    // rows.
    EXPECT_EQ(cfg.ok() ? std::string() : cfg.error().Message(), row.want) << row.yaml;
  }
}

// Failures whose tail is the YAML reader's own wording: only the prefix and
// the gist are fixed.
TEST(Load, ReaderFailuresCarryTheParsingPrefix) {
  // An empty needle is found in any string, so those rows test only the prefix.
  struct Row {
    std::string yaml, needle;
  } rows[] = {
      {"license: MIT\nlicense: BSD\n", "already defined"},            // duplicate top-level key
      {"repository:\n  has_wiki: true\n  has_wiki: false\n", "already defined"},  // duplicate in a section
      {"- a\n- b\n", ""},                                             // no mapping
      {"license: [\n", ""},                                           // syntax error
      {"repository:\n  has_wiki: [1]\n", ""},                          // value that cannot become its field
  };
  for (const auto& row : rows) {
    TempDir dir;
    dir.WriteFile(".vestak.yml", row.yaml);
    auto got = Load(dir.path());
    ASSERT_FALSE(got.ok()) << row.yaml;
    // rfind with position 0 can match only at the start, which makes this a "begins with" test.
    // The message is streamed so a failure shows the actual text.
    EXPECT_EQ(got.error().Message().rfind("parsing config: ", 0), 0u) << got.error().Message();
    EXPECT_NE(got.error().Message().find(row.needle), std::string::npos) << got.error().Message();
  }
}

TEST(Load, SemanticFailuresCarryNoPrefix) {
  TempDir dir;
  // The value has to be a string for this test to work. `foo: 1` would be stopped by
  // validatePagesNodes and come back with the "parsing config: " prefix, whereas `foo: bar` gets
  // through to the semantic check.
  dir.WriteFile(".vestak.yml", "pages:\n  foo: bar\n");
  auto got = Load(dir.path());
  ASSERT_FALSE(got.ok());
  EXPECT_NE(got.error().Message().rfind("parsing", 0), 0u) << got.error().Message();
  EXPECT_NE(got.error().Message().find("foo"), std::string::npos) << got.error().Message();
}

// A text with no YAML content has no root mapping to check, yet it must load and equal a default
// Config. This differs from `- a`, a root of the wrong kind, which is refused.
TEST(Load, EmptyAndCommentOnlyFilesDeclareNothing) {
  for (std::string text : {"", "# nothing here\n\n# at all\n"}) {
    TempDir dir;
    dir.WriteFile(".vestak.yml", text);
    auto got = Load(dir.path());
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_EQ(*got, Config{});
  }
}

TEST(Load, AdmitsTheRetiredWorkflowEntries) {
  TempDir dir;
  dir.WriteFile(".vestak.yml",
                "swatches:\n  - path: .github/workflows/vestak.yml\n    alteration: triggered\n"
                "  - path: .github/workflows/vestak-automerge.yml\n    alteration: triggered\n");
  auto got = Load(dir.path());
  ASSERT_TRUE(got.ok()) << got.error().Message();
  ASSERT_EQ(got->Swatches.size(), 2u);
  EXPECT_EQ(got->Swatches[0].Alteration, "triggered");
  // The two calls are meant to disagree about the same Config. validate admits "triggered" on the
  // retired workflow paths, while ValidateSwatches does not. An Error converts to true when it
  // holds a failure, so the second line expects a refusal.
  EXPECT_TRUE(validate(*got).ok());
  EXPECT_TRUE(ValidateSwatches(*got));
}

// Unknown keys in label and swatch entries are ignored, unlike those in `variables` entries, where
// VariableUnknownKey expects a refusal. The entries themselves must survive, hence the size
// checks.
TEST(Load, DropsUnknownKeysOfLabelAndSwatchEntries) {
  TempDir dir;
  dir.WriteFile(".vestak.yml",
                "labels:\n  - name: bug\n    color: d20f39\n    description: Broken\n    extra: 1\n"
                "swatches:\n  - path: SUPPORT.md\n    alteration: always\n    note: x\n");
  auto got = Load(dir.path());
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got->Labels.size(), 1u);
  EXPECT_EQ(got->Swatches.size(), 1u);
}

// The marker counts only when its value is in double quotes and equals the homepage on the same
// line. Single quotes or a different address leave it an ordinary comment, so InferredHomepage
// stays empty.
TEST(Load, RecognisesTheInferredHomepageMarker) {
  struct Row {
    std::string comment;
    std::string want;
  } rows[] = {
      {" # vestak: inferred homepage \"https://example.org\"", "https://example.org"},
      {" # vestak: inferred homepage 'https://example.org'", ""},
      {" # vestak: inferred homepage \"https://other.example\"", ""},
      {"", ""},
  };
  for (const auto& row : rows) {
    TempDir dir;
    dir.WriteFile(".vestak.yml", "repository:\n  homepage: https://example.org" + row.comment + "\n");
    auto got = Load(dir.path());
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_EQ(got->InferredHomepage, row.want) << row.comment;
    // Recognising the marker and treating the homepage as declared exclude each other: the first
    // row gives an inferred homepage and false here, the other three give true.
    EXPECT_EQ(HomepageDeclared(*got), row.want.empty());
  }
}

TEST(InferredHomepageMarker, QuotesTheValue) {
  // Double quotes inside the value are escaped with a backslash, so they cannot be taken for the
  // closing quote.
  EXPECT_EQ(inferredHomepageMarker("https://a.example/\"x\""),
            "# vestak: inferred homepage \"https://a.example/\\\"x\\\"\"");
}

// ---- the file layer ----

std::string SizedConfig(size_t size) {
  // These 13 bytes are the only setting; the rest is comment, so the result stays a valid
  // configuration at any size and the caller can check that the license was read.
  std::string text = "license: MIT\n";
  while (text.size() + 81 <= size) text += "#" + std::string(79, 'x') + "\n";
  // Fills the remainder exactly: '#' and the newline take 2 bytes and the y's the rest. For
  // 1048576 bytes, 12945 full lines of 81 bytes after the first 13 leave 18, so 16 y's are
  // written. The size must leave at least 2 bytes here, or the unsigned subtraction wraps.
  text += "#" + std::string(size - text.size() - 2, 'y') + "\n";
  return text;
}

TEST(Load, AcceptsExactlyOneMebibyte) {
  TempDir dir;
  std::string text = SizedConfig(kMaxConfigSize);
  // Guards the helper: were the text a byte short, the test would still pass without touching the
  // limit.
  ASSERT_EQ(text.size(), 1048576u);
  dir.WriteFile(".vestak.yml", text);
  auto got = Load(dir.path());
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got->License, "MIT");
}

// With the test above, this pins the limit as inclusive: 1048576 bytes load and 1048577 do not.
// The text is otherwise valid, so size is the only ground for refusal.
TEST(Load, RefusesOneByteMore) {
  TempDir dir;
  dir.WriteFile(".vestak.yml", SizedConfig(kMaxConfigSize + 1));
  auto got = Load(dir.path());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "reading config: .vestak.yml exceeds maximum size of 1 MiB");
}

TEST(Load, MissingFileIsAMatchableError) {
  TempDir dir;
  auto got = Load(dir.path());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message().rfind("reading config: ", 0), 0u) << got.error().Message();
  // The cause must stay recognisable beneath the "reading config: " prefix, so callers can tell an
  // absent file from an unreadable one without comparing text.
  EXPECT_TRUE(platform::IsNotExist(got.error()));
  auto exists = Exists(dir.path());
  ASSERT_TRUE(exists.ok()) << exists.error().Message();
  // Exists treats the same absence as an ordinary answer: the call succeeds and the value is
  // false.
  EXPECT_FALSE(*exists);
}

TEST(Load, RefusesALinkEvenToARegularFile) {
  TempDir dir;
  dir.WriteFile("real.yml", "license: MIT\n");
  // The relative target resolves beside the link, inside the project directory, and holds a valid
  // configuration. The refusal therefore rests on the entry being a link, not on where it leads.
  ASSERT_EQ(symlink("real.yml", dir.Join(".vestak.yml").c_str()), 0);
  auto got = Load(dir.path());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "reading config: .vestak.yml is not a regular file");
  // Exists reports the entry itself whatever its kind, so a file that Load refuses is still said
  // to be there.
  EXPECT_TRUE(*Exists(dir.path()));
}

TEST(Load, RefusesADirectory) {
  TempDir dir;
  // A directory can be opened for reading on POSIX systems, so a successful open alone would not
  // prove that the entry is a file.
  ASSERT_EQ(mkdir(dir.Join(".vestak.yml").c_str(), 0755), 0);
  auto got = Load(dir.path());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "reading config: .vestak.yml is not a regular file");
  EXPECT_TRUE(*Exists(dir.path()));
}

TEST(Load, RefusesANamedPipeWithoutBlocking) {
  TempDir dir;
  // Opening a FIFO for reading normally waits until a writer appears, and none ever does here. A
  // loader that opened it in blocking mode would hang.
  ASSERT_EQ(mkfifo(dir.Join(".vestak.yml").c_str(), 0644), 0);
  // The promise is shared, and the path below is copied, because the detached thread may outlive
  // this test if Load hangs; references to locals would then dangle.
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  std::string path = dir.path();
  std::thread([promise, path] {
    auto got = Load(path);
    // Detached rather than joined, since joining a stuck thread would hang the test run instead of
    // failing it.
    promise->set_value(got.ok() ? std::string("loaded") : got.error().Message());
  }).detach();
  // This must be an ASSERT: going on to future.get() without a result would block for good.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "Load blocked on a FIFO";
  EXPECT_EQ(future.get(), "reading config: .vestak.yml is not a regular file");
}

TEST(Load, ReportsAMissingProjectDirectory) {
  TempDir dir;
  std::string missing = dir.Join("absent");
  auto got = Load(missing);
  ASSERT_FALSE(got.ok());
  // Only the start is compared, as the text after the quoted path is the system's reason for the
  // failure.
  EXPECT_EQ(got.error().Message().rfind("reading config: opening project root \"" + missing + "\": ", 0), 0u)
      << got.error().Message();
  auto exists = Exists(missing);
  // A missing project directory is an error for Exists, unlike a missing file within one, which
  // gives false. Both calls report the same failure, differing only in the "reading" or "checking"
  // prefix.
  ASSERT_FALSE(exists.ok());
  EXPECT_EQ(exists.error().Message().rfind("checking config: opening project root \"" + missing + "\": ", 0), 0u)
      << exists.error().Message();
}

}  // namespace
}  // namespace vestak::config
