// A Go project's release swatches as `vestak baste` and `vestak alter`
// write them: discovered main packages, the release configuration and the
// build workflow rendered for the repository's default branch, checked by
// the real tools of their kind.

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::RunOutput;

// Has vestak generate release files for a small Go module and checks them by their text and with
// yamllint and action-validator. The fixture commits this configuration and a module that has no
// main package; each test adds the sources it needs and runs a command through vestak(). Because
// the tree starts clean, status() shows whatever a run has written, which is how the tests prove
// that a preview or a failed run wrote nothing.
constexpr const char* kConfig =
    "license: MIT\n"
    "repository:\n  description: \"Two {{ commands }}\"\n"
    "languages:\n  go: true\n"
    "swatches:\n"
    "  - path: .vestak.yml\n    alteration: never\n"
    "  - path: Dockerfile\n    alteration: first-fit\n"
    "  - path: .golangci.yml\n    alteration: first-fit\n"
    "  - path: .goreleaser.yaml\n    alteration: first-fit\n"
    "  - path: .github/workflows/build-go.yml\n    alteration: first-fit\n";

const std::string kMain = "package main\n\nfunc main() {}\n";

// Whether a plain row "<category>: <padding><path>" is in the output.
bool hasRow(const std::string& out, const std::string& category, const std::string& path) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(category + ":", 0) != 0) continue;
    // Skips the padding after the colon. For "would copy:  Dockerfile" the category has 10
    // characters, the search starts at 11 and stops at the D; a row with nothing after the colon
    // gives npos.
    size_t start = line.find_first_not_of(' ', category.size() + 1);
    // Compares the whole rest of the line, so "Dockerfile" does not match a row for
    // "docker/Dockerfile".
    if (start != std::string::npos && line.substr(start) == path) return true;
  }
  return false;
}

std::string tool(const std::string& name) {
  std::string local = std::string(VESTAK_SOURCE_DIR) + "/.tools/node_modules/.bin/" + name;
  // Prefers the copy in the source tree if it can be executed; otherwise the bare name is
  // returned, to be looked up on PATH.
  return ::access(local.c_str(), X_OK) == 0 ? local : name;
}

class GoProjectTest : public testsupport::StandinCloneTest {
 protected:
  void SetUp() override {
    StandinCloneTest::SetUp();
    // An ASSERT that fails in the base class does not stop this function, so it returns here
    // before touching the server or the clone.
    if (HasFatalFailure()) return;
    server.WithModel([](standin::RepoModel& m) {
      // A branch name other than the usual "main" makes a hard-coded branch in the workflow
      // visible.
      m.repository["default_branch"] = "trunk";
      m.repository["description"] = "Two {{ commands }}";
    });
    repo.WriteFile(".vestak.yml", kConfig);
    repo.WriteFile("go.mod", "module example.com/octo/hello\n\ngo 1.19\n");
    // A package that is not main, so the module has Go source but nothing to release until a test
    // adds a command.
    repo.WriteFile("internal/greet/greet.go", "package greet\n\nfunc Hello() string { return \"hi\" }\n");
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
  }

  RunOutput vestak(const std::vector<std::string>& args) {
    std::vector<std::string> all{"--format", "plain"};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunBinary(all, testsupport::StandinUserEnv(server, home), repo.path());
  }
  std::string status() { return testsupport::RunGit(repo.path(), {"status", "--porcelain"}).out; }
};

TEST_F(GoProjectTest, BastePreviewsAndAlterWritesTheReleaseOfTwoCommands) {
  repo.WriteFile("cmd/hello/main.go", kMain);
  // The suffixes _linux and _darwin bind each file to one system, and both define main().
  // Discovery must still find one command here, whatever system the test runs on.
  repo.WriteFile("cmd/hello-admin/main_linux.go", kMain);
  repo.WriteFile("cmd/hello-admin/main_darwin.go", kMain);
  // Committing the sources makes the tree clean again, which the empty status after the preview
  // depends on.
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "commands"));

  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.out << preview.err;
  for (const char* path : {"Dockerfile", ".golangci.yml", ".goreleaser.yaml", ".github/workflows/build-go.yml"}) {
    EXPECT_TRUE(hasRow(preview.out, "would copy", path)) << path << "\n" << preview.out;
  }
  EXPECT_EQ(status(), "");

  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.out << applied.err;
  std::string release = repo.ReadFile(".goreleaser.yaml");
  EXPECT_THAT(release, HasSubstr("  - id: \"hello\"\n    main: \"./cmd/hello\"\n    binary: \"hello\"\n"));
  EXPECT_THAT(release, HasSubstr("  - id: \"hello-admin\"\n    main: \"./cmd/hello-admin\"\n"));
  // The closed list shows that hello-admin is counted once although it has two source files.
  EXPECT_THAT(release, HasSubstr("    ids: [\"hello\", \"hello-admin\"]\n"));
  EXPECT_THAT(release, HasSubstr("image{{ end }}-hello-admin\"]\n"));
  // The description's template syntax reaches the release tool quoted.
  EXPECT_THAT(release, HasSubstr("    description: \"{{ \\\"Two {{ commands }}\\\" }}\"\n    license: \"MIT\"\n"));

  std::string workflow = repo.ReadFile(".github/workflows/build-go.yml");
  EXPECT_THAT(workflow, HasSubstr("branches: [\"trunk\"]"));
  // A remaining "[[VESTAK_" would be a placeholder that was not filled in.
  EXPECT_THAT(workflow, Not(HasSubstr("[[VESTAK_")));

  const std::string config = std::string(VESTAK_SOURCE_DIR) + "/internal/swatch/testdata/yamllint.yml";
  for (const char* path : {".goreleaser.yaml", ".github/workflows/build-go.yml"}) {
    RunOutput lint = testsupport::RunCommand({"yamllint", "--strict", "-c", config, repo.Join(path)});
    EXPECT_EQ(lint.status, 0) << path << ":\n" << lint.out << lint.err;
  }
  RunOutput checked = testsupport::RunCommand({tool("action-validator"), repo.Join(".github/workflows/build-go.yml")},
                                              std::nullopt, repo.path());
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

TEST_F(GoProjectTest, NoMainPackageFailsBeforeAnythingIsWritten) {
  RunOutput applied = vestak({"alter"});
  EXPECT_EQ(applied.status, 1);
  EXPECT_THAT(applied.err,
              HasSubstr("vestak: error: preparing GoReleaser: go release discovery found no main packages; provide a "
                        "custom .goreleaser.yaml or set its alteration to never\n"));
  // Discovery fails while the release configuration is being prepared, so none of the other
  // swatches may have been written either.
  EXPECT_EQ(status(), "");
  // Reading from the server is allowed, but any other method would mean that a failed run had
  // changed the repository there.
  for (const auto& r : server.Log()) EXPECT_EQ(r.method, "GET") << r.method << " " << r.path;
}

TEST_F(GoProjectTest, AHostileSourceFileFailsCleanly) {
  // A valid main package stands beside the broken file, so the failure cannot come from finding no
  // command.
  repo.WriteFile("cmd/hello/main.go", kMain);
  repo.WriteFile("cmd/hello/broken.go", "package main\n\nvar s = `never closed\n");
  RunOutput applied = vestak({"alter"});
  EXPECT_EQ(applied.status, 1);
  // 3:9 is line and column: "var s = " takes 8 characters on the third line, so the unclosed
  // backquote is the ninth.
  EXPECT_THAT(applied.err, HasSubstr("vestak: error: preparing GoReleaser: discovering Go main packages: parsing Go "
                                     "source \"cmd/hello/broken.go\": 3:9: raw string literal not terminated\n"));
  // The test's own sources are not committed, and git folds the new directory into one line. A
  // file written by vestak outside cmd/ would add another.
  EXPECT_EQ(status(), "?? cmd/\n");
}

}  // namespace
}  // namespace vestak
