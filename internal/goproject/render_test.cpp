/*
 * Checks the rendering against the real catalogue, first as text and then with outside tools. The
 * plain tests render through mustRender and look for exact fragments, often including the
 * neighbouring catalogue line, so that a lost or doubled line end shows up. The RenderTools tests
 * write rendered files into a temporary directory and run a YAML linter, a workflow checker,
 * Python's YAML reader and Go's template engine on them. These last tests need those programs on
 * the machine.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/goproject/render.hpp"
#include "internal/swatch/catalogue_test_helpers.hpp"
#include "internal/swatch/registry.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::goproject {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using swatch::testhelpers::run;

// Searches again one character after each hit, so overlapping hits would count too. `part` must
// not be empty.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Facts for a project with Go switched on. The cgo setting, default branch and host keep their
// defaults, so a test sets these itself when it needs them.
RenderFacts release(std::vector<Build> builds, std::string description = "", std::string licence = "") {
  RenderFacts f;
  f.goDeclared = f.goEnabled = true;
  f.builds = std::move(builds);
  f.description = std::move(description);
  f.licence = std::move(licence);
  return f;
}

// A failed rendering is recorded as a test failure and gives "", so the calling test runs on and
// its own checks may fail as well.
std::string mustRender(std::string_view path, const RenderFacts& facts) {
  Result<std::string> out = Render(path, facts);
  EXPECT_TRUE(out.ok()) << out.error().Message();
  return out.ok() ? *out : "";
}

// Covers three of the switch's states: declared and off, declared and on, and not declared.
TEST(Render, DependabotBodyFollowsTheGoSwitch) {
  std::string plain = *swatch::Content(".github/dependabot.yml");
  std::string disabled = *swatch::ReadCatalogueFile("swatches/go/dependabot-disabled.yml");
  // If the two catalogue texts were equal, the comparisons below would pass whichever one was
  // chosen.
  ASSERT_NE(plain, disabled);
  RenderFacts off;
  off.goDeclared = true;
  EXPECT_EQ(mustRender(kDependabotPath, off), disabled);
  RenderFacts on = off;
  on.goEnabled = true;
  EXPECT_EQ(mustRender(kDependabotPath, on), plain);
  // Here `goEnabled` is false as well, but without a declaration it must not disable anything.
  EXPECT_EQ(mustRender(kDependabotPath, RenderFacts{}), plain);
}

TEST(Render, OtherPathsPassUnchanged) {
  // All the facts that change other files are filled in, so equality shows that these paths ignore
  // them.
  RenderFacts facts = release({{"x", "x", "."}}, "d", "MIT");
  facts.cgo = true;
  facts.defaultBranch = "main";
  for (std::string_view path : {"Dockerfile", ".golangci.yml", "SECURITY.md"}) {
    EXPECT_EQ(mustRender(path, facts), *swatch::Content(path)) << path;
  }
  // An unknown path is reported by the catalogue lookup, and Render hands that error on unchanged.
  Result<std::string> missing = Render("no/such.file", facts);
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error().Message(), HasSubstr("swatch \"no/such.file\" not found in embedded files"));
}

TEST(Render, OneBuildReleaseConfiguration) {
  // The expected text runs on to "archives:" to pin down the single empty line between the
  // generated block and the catalogue text after it.
  std::string out = mustRender(kReleaseConfigPath, release({{"tool", "tool", "."}}));
  EXPECT_THAT(out, HasSubstr("builds:\n  - id: \"tool\"\n    main: \".\"\n    binary: \"tool\"\n"
                             "    env: [CGO_ENABLED=0]\n    goos: [linux, darwin]\n    goarch: [amd64, arm64]\n"
                             "    flags: [-trimpath]\n    ldflags:\n"
                             "      - \"-s -w -X main.version={{ .Version }}\"\n\narchives:"));
  EXPECT_THAT(out, HasSubstr("    ids: [\"tool\"]\n    package_name:"));
  // The template's inner quotes appear as \" in the file because the whole image name is a
  // double-quoted YAML value. The closing quote directly after the last `{{ end }}` shows that a
  // single build gets no suffix.
  EXPECT_THAT(out, HasSubstr("    images: [\"ghcr.io/{{ tolower .Env.GITHUB_REPOSITORY_OWNER }}/{{ $name := replace "
                             "(replace (tolower (index (split .Env.GITHUB_REPOSITORY \\\"/\\\") 1)) \\\"_\\\" "
                             "\\\"-\\\") \\\".\\\" \\\"-\\\" }}{{ if not (filter $name \\\"^[a-z0-9]\\\") }}image{{ end "
                             "}}{{ $name }}{{ if not (filter $name \\\"[a-z0-9]$\\\") }}image{{ end }}\"]\n"));
  EXPECT_THAT(out, HasSubstr("      org.opencontainers.image.source: 'https://github.com/{{ .Env.GITHUB_REPOSITORY }}'\n"
                             "    build_args:\n      BINARY: \"tool\"\n\nchecksum:"));
  // No metadata: its placeholder line is gone with its line end.
  EXPECT_THAT(out, HasSubstr("    maintainer: \"{{ .Env.GITHUB_REPOSITORY_OWNER }}\"\n    homepage:"));
  // A placeholder that was misspelt or not handled would still be in the output.
  EXPECT_THAT(out, Not(HasSubstr("[[VESTAK_")));
}

TEST(Render, TheImageSourceIsOnTheRepositorysHost) {
  RenderFacts facts = release({{"tool", "tool", "."}});
  // The mixed-case host also shows that the label's address is written in lower case.
  facts.host = "GHE.example";
  EXPECT_THAT(mustRender(kReleaseConfigPath, facts),
              HasSubstr("      org.opencontainers.image.source: 'https://ghe.example/{{ .Env.GITHUB_REPOSITORY }}'\n"));
}

// The first two names both reduce to "my-tool", which forces the numbering; the third has a suffix
// of its own.
TEST(Render, SeveralBuildsGetImageSuffixes) {
  std::string out = mustRender(kReleaseConfigPath, release({{"My_Tool", "My_Tool", "./cmd/My_Tool"},
                                                            {"my.tool", "my.tool", "./cmd/my.tool"},
                                                            {"x", "x", "./x"}}));
  // Three builds give three entries under `builds` and three under `dockers_v2`, hence six.
  EXPECT_EQ(count(out, "  - id: \""), 6u);
  EXPECT_THAT(out, HasSubstr("    ids: [\"My_Tool\", \"my.tool\", \"x\"]\n"));
  EXPECT_THAT(out, HasSubstr("image{{ end }}-my-tool\"]\n"));
  // The number follows the order of the builds: the first keeps the bare suffix and the second
  // gets "-2".
  EXPECT_THAT(out, HasSubstr("image{{ end }}-my-tool-2\"]\n"));
  EXPECT_THAT(out, HasSubstr("image{{ end }}-x\"]\n"));
}

TEST(Render, ReleaseConfigurationRefusals) {
  Result<std::string> none = Render(kReleaseConfigPath, release({}));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Message(),
            "rendering Go release configuration requires at least one discovered main package");

  // A second build is needed to reach this error, since suffixes are derived only when there are
  // several. "a" passes, and "__" has no letter or digit to build a name from.
  Result<std::string> unnamed = Render(kReleaseConfigPath, release({{"a", "a", "./a"}, {"__", "__", "./__"}}));
  ASSERT_FALSE(unnamed.ok());
  EXPECT_EQ(unnamed.error().Message(), "cannot derive a container image name for Go binary \"__\"");

  // One build needs no image suffix, whatever its name.
  EXPECT_TRUE(Render(kReleaseConfigPath, release({{"__", "__", "./__"}})).ok());
}

// The table covers trimming, the dropped licence "none" in that exact spelling, YAML escapes,
// UTF-8 kept as it is, and values holding template syntax.
TEST(PackageMetadata, WritesOnlyMeaningfulValues) {
  struct Case {
    std::string description, licence, want;
  };
  // In the last two rows the value is quoted twice: once as a string inside the template
  // expression, then again as the YAML value around it. A quote in the input therefore ends up
  // behind three backslashes.
  for (const Case& c : std::vector<Case>{
           {"", "", ""},
           {"  ", "none", ""},
           {"A tool", "MIT", "    description: \"A tool\"\n    license: \"MIT\"\n"},
           {" d ", " none ", "    description: \"d\"\n"},
           {"", "  MIT  ", "    license: \"MIT\"\n"},
           {"", "None", "    license: \"None\"\n"},
           {"two\nlines \"q\" \\", "", "    description: \"two\\nlines \\\"q\\\" \\\\\"\n"},
           {"caf\xC3\xA9", "", "    description: \"caf\xC3\xA9\"\n"},
           {"say \"{{ hi }}\"", "", "    description: \"{{ \\\"say \\\\\\\"{{ hi }}\\\\\\\"\\\" }}\"\n"},
           {"", "{{ .Env.GITHUB_TOKEN }}", "    license: \"{{ \\\"{{ .Env.GITHUB_TOKEN }}\\\" }}\"\n"},
       }) {
    Result<std::string> out = packageMetadata(c.description, c.licence);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, c.want) << c.description << " / " << c.licence;
  }
}

// Renders the same facts three times, changing only the default branch: empty, one with a special
// character, and one that is refused.
TEST(Render, BuildWorkflowBeforeAndAfterTheDefaultBranch) {
  RenderFacts facts;
  facts.goDeclared = facts.goEnabled = true;
  std::string every = mustRender(kBuildWorkflowPath, facts);
  // The branch filter stands in two places of the workflow, and the guard below in five jobs. A
  // catalogue change that adds or removes such a place has to change these numbers.
  EXPECT_EQ(count(every, "branches: [\"**\"]"), 2u);
  EXPECT_EQ(count(every, "\n    if: github.event_name != 'push' || github.ref == format('refs/heads/{0}', "
                         "github.event.repository.default_branch) || startsWith(github.ref, 'refs/tags/')\n"),
            5u);
  // With no cgo value the variable must be missing altogether, not set to "0".
  EXPECT_THAT(every, Not(HasSubstr("CGO_ENABLED")));
  EXPECT_THAT(every, Not(HasSubstr("[[VESTAK_")));

  // "+" has a meaning in workflow branch patterns, so the filter puts a backslash before it, and
  // YAML quoting doubles that backslash. The file holds `release\\+1`, which reads back as
  // `release\+1`.
  facts.defaultBranch = "release+1";
  std::string branch = mustRender(kBuildWorkflowPath, facts);
  EXPECT_EQ(count(branch, "branches: [\"release\\\\+1\"]"), 2u);
  EXPECT_THAT(branch, Not(HasSubstr("github.event.repository.default_branch) ||")));
  // The empty guard leaves its line behind, empty, right below the job header.
  EXPECT_THAT(branch, HasSubstr("  lint-code:\n\n"));

  facts.defaultBranch = "a..b";
  Result<std::string> unsafe = Render(kBuildWorkflowPath, facts);
  ASSERT_FALSE(unsafe.ok());
  EXPECT_EQ(unsafe.error().Message(), "unsafe workflow branch \"a..b\"");
}

// Runs with both values, because `false` must write "0" rather than count as not set.
TEST(Render, CgoSettingGoesIntoTheCompilingJobs) {
  for (bool on : {true, false}) {
    RenderFacts facts;
    facts.goDeclared = facts.goEnabled = true;
    facts.cgo = on;
    facts.defaultBranch = "main";
    std::string out = mustRender(kBuildWorkflowPath, facts);
    std::string env = std::string("    env:\n      CGO_ENABLED: \"") + (on ? "1" : "0") + "\"\n";
    for (const char* job : {"lint-code", "coverage", "test", "security"}) {
      EXPECT_THAT(out, HasSubstr(std::string("  ") + job + ":\n" + env)) << job;
    }
    // Four jobs compile, so four settings are expected; a fifth would mean that another job was
    // changed.
    EXPECT_EQ(count(out, "CGO_ENABLED"), 4u);
    EXPECT_THAT(out, Not(HasSubstr("  lint-actions:\n    env:")));
  }
}

TEST(RenderGoWorkflowCGO, NeedsExactlyOneHeaderPerJob) {
  // The smallest text that is accepted: each of the four headers stands once, on a line of its own
  // that ends in LF.
  const std::string jobs = "jobs:\n  lint-code:\n    a: 1\n  coverage:\n    a: 1\n  test:\n    a: 1\n  security:\n";
  EXPECT_TRUE(renderGoWorkflowCGO(jobs, true).ok());

  // The message names the job and the number found, so the appended header must be reported as 2.
  Result<std::string> twice = renderGoWorkflowCGO(jobs + "  coverage:\n", true);
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().Message(), "rendering Go workflow requires exactly one header for job \"coverage\", found 2");

  // A header without its line end, or indented otherwise, does not count.
  Result<std::string> missing = renderGoWorkflowCGO("jobs:\n  lint-code:\n  coverage:\n  test:\n  security:", false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Message(), "rendering Go workflow requires exactly one header for job \"security\", found 0");
}

// Gives each test a temporary directory for rendered files, together with the lookup of a locally
// installed checker.
class RenderTools : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    std::string path = dir.Join(name);
    dir.WriteFile(name, content);
    return path;
  }
  // Prefers an executable from the source tree's own node modules; otherwise it returns the bare
  // name and leaves finding the program to the call that runs it.
  static std::string tool(const std::string& name) {
    std::string local = std::string(VESTAK_SOURCE_DIR) + "/.tools/node_modules/.bin/" + name;
    if (::access(local.c_str(), X_OK) == 0) return local;
    return name;
  }
  testsupport::TempDir dir;
};

TEST_F(RenderTools, RenderedFilesPassYamllintAndTheWorkflowChecker) {
  const std::string yamllintConfig = std::string(VESTAK_SOURCE_DIR) + "/internal/swatch/testdata/yamllint.yml";
  // Two builds and a description with quotes, template syntax and a final line break put the
  // longer and more heavily escaped forms in front of the linter.
  std::string config = mustRender(kReleaseConfigPath,
                                  release({{"tool", "tool", "./cmd/tool"}, {"tool-2", "tool-2", "./tools/tool"}},
                                          "A \"tool\": {{ .Env.X }}\n", "Apache-2.0"));
  auto lint = run({"yamllint", "--strict", "-c", yamllintConfig, write("goreleaser.yaml", config)});
  EXPECT_EQ(lint.status, 0) << lint.output;

  RenderFacts facts;
  facts.goDeclared = facts.goEnabled = true;
  // Pairs each branch form with a different cgo state: no branch and no setting, an escaped branch
  // with "1", and a non-ASCII branch with "0".
  for (auto [branch, cgo] : std::vector<std::pair<std::string, std::optional<bool>>>{
           {"", std::nullopt}, {"release+1", true}, {"feature/\xC3\xBC", false}}) {
    facts.defaultBranch = branch;
    facts.cgo = cgo;
    // The byte lengths 0, 9 and 10 (the last letter takes two bytes) give the three files
    // different names.
    std::string file = write("build-go-" + std::to_string(branch.size()) + ".yml", mustRender(kBuildWorkflowPath, facts));
    auto yl = run({"yamllint", "--strict", "-c", yamllintConfig, file});
    EXPECT_EQ(yl.status, 0) << branch << ":\n" << yl.output;
    auto validated = run({tool("action-validator"), file}, dir.path());
    EXPECT_EQ(validated.status, 0) << branch << ":\n" << validated.output;
  }
}

// The release tool expands Go templates in the package metadata. A
// description or licence holding template syntax must come out of the
// YAML reader and Go's template engine exactly as written.
TEST_F(RenderTools, TemplateTextInMetadataIsPrintedLiterally) {
  // Holds a complete expression, quotes, a backslash and an unclosed "{{". If the text reached the
  // engine as template source, the last of these would be a parse error.
  const std::string description = "Reads {{ .Env.GITHUB_TOKEN }} \"quoted\" \\ and {{";
  const std::string licence = "MIT {{ .Env.SECRET }}";
  std::string config = mustRender(kReleaseConfigPath, release({{"t", "t", "."}}, description, licence));
  write("goreleaser.yaml", config);

  // The YAML values, through the YAML reader yamllint itself uses.
  auto values = run({"python3", "-c",
                     "import sys, yaml\n"
                     "d = yaml.safe_load(open(sys.argv[1]))['nfpms'][0]\n"
                     "open(sys.argv[2], 'w').write(d['description'])\n"
                     "open(sys.argv[3], 'w').write(d['license'])\n",
                     dir.Join("goreleaser.yaml"), dir.Join("description.tmpl"), dir.Join("license.tmpl")});
  ASSERT_EQ(values.status, 0) << values.output;

  // Go's own template engine, given an environment that would leak.
  write("expand/go.mod", "module expand\n\ngo 1.19\n");
  // Parses each named file as a template, runs it and prints the result with one LF after it. Both
  // variables hold "LEAKED", so an expanded expression would be visible in the output.
  write("expand/main.go",
        "package main\n\nimport (\n\t\"os\"\n\t\"text/template\"\n)\n\n"
        "func main() {\n\tfor _, f := range os.Args[1:] {\n\t\tb, _ := os.ReadFile(f)\n"
        "\t\tt := template.Must(template.New(\"x\").Parse(string(b)))\n"
        "\t\tdata := map[string]any{\"Env\": map[string]string{\"GITHUB_TOKEN\": \"LEAKED\", \"SECRET\": \"LEAKED\"}}\n"
        "\t\tif err := t.Execute(os.Stdout, data); err != nil {\n\t\t\tpanic(err)\n\t\t}\n"
        "\t\tos.Stdout.WriteString(\"\\n\")\n\t}\n}\n");
  // Home, module path and build cache all lie in this second directory, and the module proxy is
  // off, so the Go command does not depend on the user's setup or fetch modules.
  testsupport::TempDir scratch;
  testsupport::RunOutput expanded = testsupport::RunCommand(
      {"go", "run", ".", dir.Join("description.tmpl"), dir.Join("license.tmpl")},
      testsupport::MinimalEnv({"GOFLAGS=-mod=mod", "GOPROXY=off", "GOENV=off", "CGO_ENABLED=0",
                               "HOME=" + scratch.path(), "GOPATH=" + scratch.path() + "/gopath",
                               "GOCACHE=" + scratch.path() + "/cache"}),
      dir.Join("expand"));
  ASSERT_EQ(expanded.status, 0) << expanded.err;
  // Exact equality covers the whole chain from quoting through the YAML reader to the template
  // engine. The line ends come from the Go program, not from the values.
  EXPECT_EQ(expanded.out, description + "\n" + licence + "\n");
}

}  // namespace
}  // namespace vestak::goproject
