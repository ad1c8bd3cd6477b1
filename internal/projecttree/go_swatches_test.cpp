/*
 * Exercises prepareGoSwatches on temporary Go projects: which swatches are wanted, which
 * prerequisites they need, and which project states stop the run. The fixture builds a module with
 * two commands and a config with Go enabled; tests add swatch entries and files, then inspect the
 * returned map or the error message. Since prepareGoSwatches only returns text, several tests also
 * check that the project's files stay as they were.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/projecttree/go_swatches.hpp"
#include "internal/swatch/registry.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::projecttree {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::TempDir;

constexpr stage::ApplyMode P = stage::ApplyMode::ModePreview, A = stage::ApplyMode::ModeApply,
                           R = stage::ApplyMode::ModeRecut;
const std::string kMain = "package main\n\nfunc main() {}\n";
const std::string kWorkflow = ".github/workflows/build-go.yml";

// The map iterates in key order, so expected lists must be sorted by byte: names starting with a
// dot come before Dockerfile.
std::vector<std::string> keys(const goSwatchMap& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

class GoSwatchesTest : public ::testing::Test {
 protected:
  // Two main packages give release discovery something to find; tests that need a failure add to
  // or remove from them.
  void SetUp() override {
    cfg.Languages.emplace();
    cfg.Languages->Go = true;
    dir.WriteFile("go.mod", "module example.com/acme\n\ngo 1.19\n");
    dir.WriteFile("cmd/a/main.go", kMain);
    dir.WriteFile("cmd/b/main.go", kMain);
  }
  void add(const std::string& path, const std::string& alteration = "first-fit") {
    cfg.Swatches.push_back({path, alteration});
  }
  void addAllFour(const std::string& alteration = "first-fit") {
    for (const char* p : {"Dockerfile", ".golangci.yml", ".goreleaser.yaml", ".github/workflows/build-go.yml"}) {
      add(p, alteration);
    }
  }
  // The empty branch asks for the workflow that runs on every branch.
  Result<goSwatchMap> prepare(stage::ApplyMode mode) { return prepareGoSwatches(&cfg, dir.path(), mode, ""); }
  void symlink(const std::string& target, const std::string& rel) {
    // The leading colons reach the system call, which this helper's own name would otherwise hide.
    // A failed ASSERT returns from the helper only, so the calling test goes on.
    ASSERT_EQ(::symlink(target.c_str(), dir.Join(rel).c_str()), 0) << rel;
  }
  // For runs that must fail. An unexpected success is recorded and gives an empty string, so the
  // caller's comparison fails too.
  std::string message(stage::ApplyMode mode) {
    Result<goSwatchMap> r = prepare(mode);
    EXPECT_FALSE(r.ok());
    return r.ok() ? "" : r.error().Message();
  }

  TempDir dir;
  config::Config cfg;
};

TEST_F(GoSwatchesTest, RendersEveryWantedGoSwatchOnce) {
  addAllFour();
  cfg.Repository.emplace();
  cfg.Repository->Description = "Two commands";
  cfg.License = "MIT";
  Result<goSwatchMap> out = prepare(A);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  EXPECT_THAT(keys(*out),
              ElementsAre(".github/workflows/build-go.yml", ".golangci.yml", ".goreleaser.yaml", "Dockerfile"));
  const std::string& release = out->at(".goreleaser.yaml");
  // The builds come from the fixture's commands: cmd/a turns into id "a" with main "./cmd/a".
  EXPECT_THAT(release, HasSubstr("  - id: \"a\"\n    main: \"./cmd/a\"\n"));
  EXPECT_THAT(release, HasSubstr("  - id: \"b\"\n    main: \"./cmd/b\"\n"));
  EXPECT_THAT(release, HasSubstr("    description: \"Two commands\"\n    license: \"MIT\"\n"));
  EXPECT_THAT(out->at(kWorkflow), HasSubstr("branches: [\"**\"]"));
  EXPECT_EQ(out->at("Dockerfile"), *swatch::Content("Dockerfile"));
}

TEST_F(GoSwatchesTest, NothingWithoutGo) {
  cfg.Languages->Go = false;
  addAllFour("always");
  // A directory at a swatch path is normally an error. With Go off the entries are skipped before
  // their destinations are looked at, so even always in recut mode passes.
  ASSERT_EQ(::mkdir(dir.Join(".goreleaser.yaml").c_str(), 0755), 0);  // would fail any check
  Result<goSwatchMap> out = prepare(R);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  EXPECT_THAT(*out, IsEmpty());
}

TEST_F(GoSwatchesTest, WhichSwatchesAreWanted) {
  struct Case {
    std::string name;
    stage::ApplyMode mode;
    std::string alteration;
    bool exists;
    bool wanted;
  };
  // Both existing and missing files are tried because existence matters only to first-fit: always
  // is wanted although the file exists, and never is not wanted although it is missing.
  for (const Case& c : std::vector<Case>{{"missing first-fit", P, "first-fit", false, true},
                                         {"existing first-fit in preview", P, "first-fit", true, false},
                                         {"existing first-fit in apply", A, "first-fit", true, false},
                                         {"existing first-fit in recut", R, "first-fit", true, true},
                                         {"existing always", A, "always", true, true},
                                         {"missing never", R, "never", false, false}}) {
    // Each case gets its own project and config, so a Dockerfile written for one cannot affect the
    // next.
    TempDir project;
    config::Config one;
    one.Languages.emplace();
    one.Languages->Go = true;
    one.Swatches.push_back({"Dockerfile", c.alteration});
    if (c.exists) project.WriteFile("Dockerfile", "FROM scratch\n");
    Result<goSwatchMap> out = prepareGoSwatches(&one, project.path(), c.mode, "");
    ASSERT_TRUE(out.ok()) << c.name << ": " << out.error().Message();
    EXPECT_EQ(out->count("Dockerfile"), c.wanted ? 1u : 0u) << c.name;
  }
}

TEST_F(GoSwatchesTest, ALinkAtTheDestinationCountsAsMissing) {
  add(".goreleaser.yaml");
  add("Dockerfile");
  dir.WriteFile("elsewhere.yaml", "mine\n");
  // The link's target exists, yet the first-fit entry is still wanted because the link does not
  // count as a file. The existing Dockerfile is not rendered but meets the release configuration's
  // prerequisite.
  symlink("elsewhere.yaml", ".goreleaser.yaml");
  dir.WriteFile("Dockerfile", "FROM scratch\n");
  Result<goSwatchMap> out = prepare(A);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  EXPECT_THAT(keys(*out), ElementsAre(".goreleaser.yaml"));
  // The file behind the link must keep its content.
  EXPECT_EQ(dir.ReadFile("elsewhere.yaml"), "mine\n");
}

TEST_F(GoSwatchesTest, TheBuilderNeedsItsLinterAndReleaseConfigurations) {
  add(kWorkflow);
  add(".golangci.yml", "never");
  add(".goreleaser.yaml", "never");
  // Both prerequisites are missing, but the linter configuration is checked first and so is the
  // one named.
  EXPECT_EQ(message(A), "go builder requires .golangci.yml: provide a regular file or enable its swatch");

  dir.WriteFile(".golangci.yml", "version: \"2\"\n");
  EXPECT_EQ(message(A), "go builder requires .goreleaser.yaml: provide a regular file or enable its swatch");

  dir.WriteFile(".goreleaser.yaml", "version: 2\n");
  Result<goSwatchMap> out = prepare(A);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  EXPECT_THAT(keys(*out), ElementsAre(kWorkflow));  // the "never" files are neither rendered nor discovered

  ::unlink(dir.Join(".golangci.yml").c_str());
  dir.WriteFile("linter.yml", "version: \"2\"\n");
  // The link leads to a regular file and is refused all the same, since a prerequisite has to be a
  // regular file itself.
  symlink("linter.yml", ".golangci.yml");
  EXPECT_EQ(message(A), "go builder requires .golangci.yml: provide a regular file or enable its swatch");
}

TEST_F(GoSwatchesTest, TheReleaseConfigurationNeedsADockerfile) {
  add(".goreleaser.yaml");
  add("Dockerfile", "never");
  // A never entry is not rendered, and no Dockerfile is on disk, so neither way of meeting the
  // prerequisite applies.
  EXPECT_EQ(message(A), "goreleaser requires Dockerfile: provide a regular file or enable its swatch");

  // An existing first-fit Dockerfile is left alone and serves.
  cfg.Swatches.back().Alteration = "first-fit";
  dir.WriteFile("Dockerfile", "FROM scratch\n");
  Result<goSwatchMap> out = prepare(A);
  ASSERT_TRUE(out.ok()) << out.error().Message();
  EXPECT_THAT(keys(*out), ElementsAre(".goreleaser.yaml"));
}

TEST_F(GoSwatchesTest, DiscoveryAndDestinationFailuresStopBeforeAnyWrite) {
  add(".goreleaser.yaml");
  add("Dockerfile");
  // A second main function in the same package makes discovery fail.
  dir.WriteFile("cmd/b/second.go", kMain);
  EXPECT_EQ(message(P),
            "preparing GoReleaser: go main package \"cmd/b\" has 2 main functions for linux/amd64; generated "
            "releases require exactly one for every target");

  ::unlink(dir.Join("cmd/b/second.go").c_str());
  // The release entry comes first and is fine by itself; the directory at the second destination
  // still fails the whole call.
  ASSERT_EQ(::mkdir(dir.Join("Dockerfile").c_str(), 0755), 0);
  EXPECT_THAT(message(P), HasSubstr("checking swatch \"Dockerfile\": "));
  EXPECT_FALSE(dir.Exists(".goreleaser.yaml"));
}

TEST_F(GoSwatchesTest, ALinkedParentIsRefused) {
  add(kWorkflow, "always");
  TempDir outside;
  // The workflow lies two directories deep, and its topmost parent is now a link that leads out of
  // the project.
  symlink(outside.path(), ".github");
  EXPECT_EQ(message(A), "swatch parent \".github\" is a symlink");
}

TEST_F(GoSwatchesTest, NoMainPackageIsRefusedBeforeRendering) {
  ::unlink(dir.Join("cmd/a/main.go").c_str());
  ::unlink(dir.Join("cmd/b/main.go").c_str());
  // The module file remains but has no commands. The Dockerfile entry is wanted, so discovery is
  // the only thing left to fail.
  add(".goreleaser.yaml");
  add("Dockerfile");
  EXPECT_EQ(message(P),
            "preparing GoReleaser: go release discovery found no main packages; provide a custom .goreleaser.yaml "
            "or set its alteration to never");
}

}  // namespace
}  // namespace vestak::projecttree
