// `vestak fit` run as a user runs it, against the stand-in GitHub server
// over HTTPS.

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::RunOutput;

class FitTest : public standin::StandinTest {
 protected:
  std::vector<std::string> env(bool token = true) {
    std::vector<std::string> drop;
    if (!token) drop.push_back("GH_ENTERPRISE_TOKEN");
    return testsupport::StandinUserEnv(server, home, {}, drop);
  }

  RunOutput fit(std::vector<std::string> args, bool token = true) {
    std::vector<std::string> all = {"--format", "plain", "fit"};
    // The arguments follow the subcommand in the caller's order, so a test can put an option
    // before or after the directory.
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunBinary(all, env(token), work.path());
  }

  /// The project directory as a clone of the stand-in's repository.
  void makeClone(const std::string& rel) {
    ASSERT_TRUE(testsupport::InitGitRepo(work.Join(rel)));
    ASSERT_TRUE(testsupport::SetRemote(work.Join(rel), "origin", server.remote_url()));
  }

  static unsigned mode(const std::string& path) {
    struct stat st {};
    // Zero stands for a path that cannot be examined; it matches none of the modes the tests
    // expect, so a missing file fails the comparison.
    if (::stat(path.c_str(), &st) != 0) return 0;
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky:
    // 0100644 becomes 0644.
    return st.st_mode & 07777;
  }

  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    // Uses the path below the API root, so the request logged as /api/v3/user is listed as "GET
    // /user".
    for (const auto& r : server.Log()) out.push_back(r.method + " " + r.api_path);
    return out;
  }

  testsupport::TempDir home;
  testsupport::TempDir work;
  // The modes are those of a user with the common umask.
  testsupport::ScopedUmask umask_{022};
};

TEST_F(FitTest, NewDirectoryIsNamedByItsDirectory) {
  RunOutput r = fit({"new-project"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Fitted new-project with .vestak.yml\n");
  EXPECT_EQ(r.err, "");
  // With umask 022 a directory requested as 0777 gets 0755, and a file requested as 0666 gets
  // 0644.
  EXPECT_EQ(mode(work.Join("new-project")), 0755u);
  EXPECT_EQ(mode(work.Join("new-project/.vestak.yml")), 0644u);
  std::string text = work.ReadFile("new-project/.vestak.yml");
  // The leading newline in the expected text ties `repository:` to the start of a line, so an
  // indented or commented key would not match.
  EXPECT_THAT(text, HasSubstr("\nrepository:\n  description: new-project\n"));
  EXPECT_THAT(text, Not(HasSubstr("homepage:")));
  EXPECT_THAT(text, HasSubstr("license: BlueOak-1.0.0\n"));
  EXPECT_THAT(text, HasSubstr("# Initially fitted by vestak on "));
  EXPECT_THAT(calls(), ElementsAre("GET /user")) << "no repository to look up";
}

TEST_F(FitTest, CloneTakesTheRepositorysDescriptionAndHomepage) {
  makeClone("new-project");
  // Seed's result is false when the data was taken, hence ASSERT_FALSE. The values have to be
  // there before the run that looks them up.
  ASSERT_FALSE(server.Seed({{"repository", {{"description", "Stand-in project"}, {"homepage", "https://octo.example.org/"}}}}));
  RunOutput r = fit({"new-project"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Fitted new-project with .vestak.yml\n");
  EXPECT_EQ(mode(work.Join("new-project/.vestak.yml")), 0644u);
  std::string text = work.ReadFile("new-project/.vestak.yml");
  EXPECT_THAT(text, HasSubstr("  description: Stand-in project\n"));
  EXPECT_THAT(text, HasSubstr("  homepage: https://octo.example.org/ # vestak: inferred homepage \"https://octo.example.org/\""));
  // ElementsAre also fixes the order: the login is verified first, and the repository is looked up
  // after it.
  EXPECT_THAT(calls(), ElementsAre("GET /user", "GET /repos/octo/hello"));

  // A second run refuses and leaves the file as it was.
  RunOutput again = fit({"new-project", "--description", "other"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err,
            "vestak: error: .vestak.yml already exists at new-project; edit it directly to change swatch "
            "configuration\n");
  // The second run was given a different description, so a rewritten file would differ from the
  // text read before it.
  EXPECT_EQ(work.ReadFile("new-project/.vestak.yml"), text);
}

TEST_F(FitTest, DescriptionOptionWins) {
  makeClone("clone");
  ASSERT_FALSE(server.Seed({{"repository", {{"description", "Stand-in project"}, {"homepage", ""}}}}));
  // The seeded repository has a description too, so this run has two candidates and shows that the
  // option beats the looked-up value.
  RunOutput r = fit({"clone", "--description", "Given here"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = work.ReadFile("clone/.vestak.yml");
  EXPECT_THAT(text, HasSubstr("  description: Given here\n"));

  // An empty option counts as given. The file gets an empty string and not the name "plain-dir",
  // which a run without the option would use.
  RunOutput empty = fit({"--description", "", "plain-dir"});
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_THAT(work.ReadFile("plain-dir/.vestak.yml"), HasSubstr("  description: \"\"\n"));
}

TEST_F(FitTest, DotIsNamedByTheCurrentDirectory) {
  work.WriteFile("my-tool/README.md", "hello\n");
  // fit() runs in `work`, so this test calls the binary itself from inside my-tool. "." carries no
  // name, so the description must come from the current directory, while the message repeats the
  // argument as typed.
  RunOutput r = testsupport::RunBinary({"--format", "plain", "fit", "."}, env(), work.Join("my-tool"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Fitted . with .vestak.yml\n");
  EXPECT_THAT(work.ReadFile("my-tool/.vestak.yml"), HasSubstr("  description: my-tool\n"));
}

TEST_F(FitTest, WithoutATokenNothingIsCreated) {
  RunOutput r = fit({"new-project"}, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: vestak requires GitHub authentication."));
  // The advice is the one that gives a token for this (Enterprise) host.
  EXPECT_THAT(r.err, HasSubstr("No token for the GitHub host \"" + server.host() +
                               "\": set the GH_ENTERPRISE_TOKEN or GITHUB_ENTERPRISE_TOKEN environment variable, or "
                               "run 'gh auth login --hostname " +
                               server.host() + "'\n"));
  // The token is checked before anything is created, so a user who is not logged in finds no
  // half-made project.
  EXPECT_FALSE(work.Exists("new-project"));
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(FitTest, RefusedLoginCreatesNothing) {
  // The default variable is left out first, so the environment holds GH_ENTERPRISE_TOKEN once,
  // with the refused value.
  std::vector<std::string> e = env(false);
  e.push_back("GH_ENTERPRISE_TOKEN=expired");
  RunOutput r = testsupport::RunBinary({"--format", "plain", "fit", "new-project"}, e, work.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: verifying GitHub authentication: HTTP 401: Bad credentials"));
  // Having a token is not enough: the server has to accept it before the directory is made.
  EXPECT_FALSE(work.Exists("new-project"));
}

TEST_F(FitTest, LicenceOptionChoosesTheDefaultConfiguration) {
  RunOutput r = fit({"new-project", "--license", "MIT"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = work.ReadFile("new-project/.vestak.yml");
  EXPECT_THAT(text, HasSubstr("\nlicense: MIT\n"));
  // Searches the whole file, so the default licence may not linger in a comment either.
  EXPECT_THAT(text, Not(HasSubstr("BlueOak")));
}

TEST_F(FitTest, EmptyLicenceFailsAfterTheDirectoryIsMade) {
  // An empty licence is an error, whereas leaving the option out selects the default
  // BlueOak-1.0.0.
  RunOutput r = fit({"new-project", "--license", ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vestak: error: license must not be empty\n");
  EXPECT_TRUE(work.Exists("new-project"));
  EXPECT_FALSE(work.Exists("new-project/.vestak.yml"));
}

TEST_F(FitTest, PathThatIsAFileIsRefused) {
  work.WriteFile("taken", "x\n");
  RunOutput r = fit({"taken/sub"});
  EXPECT_EQ(r.status, 1);
  // The error names both paths: the one asked for, and its parent "taken", where creating
  // directories stopped because it is a file.
  EXPECT_EQ(r.err, "vestak: error: creating project directory \"taken/sub\": mkdir \"taken\": not a directory\n");
  EXPECT_FALSE(work.Exists("taken/sub"));
}

TEST_F(FitTest, ReportDocumentNamesTheNewFile) {
  // Written with "./" and a trailing slash to tell two uses of the path apart: the title repeats
  // the argument, while the row shows it cleaned.
  RunOutput r = testsupport::RunBinary({"fit", "./new-project/"}, env(), work.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("vestak fit - ./new-project/\n"));
  EXPECT_THAT(r.out, HasSubstr("\n  new-project/.vestak.yml: created\n")) << "the new file's cleaned path";
  EXPECT_THAT(r.out, HasSubstr("\n1 applied\n"));
  EXPECT_THAT(r.out, HasSubstr("then run `vestak baste`"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(mode(work.Join("new-project/.vestak.yml")), 0644u);
}

}  // namespace
}  // namespace vestak
