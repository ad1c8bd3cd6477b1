#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/platform/writer.hpp"
#include "internal/projecttree/licence.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "test/standin/fixture.hpp"

namespace vestak::projecttree {
namespace {

using ::testing::IsEmpty;

// Compared for exact equality, final newline included, so the stage may write nothing before or
// after it.
constexpr const char* kAdvice =
    "No licence file found and no licence configured. Add 'license: BlueOak-1.0.0' (or another identifier) to "
    "'.vestak.yml' and run 'vestak alter'.\n";

class LicenceTest : public standin::StandinEnvTest {
 protected:
  // The umask is fixed because one test compares the written file's permission bits with 0644, a
  // result that a stricter inherited umask such as 077 could change.
  void SetUp() override {
    StandinEnvTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so without this check
    // the lines below would go on to use a server that may not have started.
    if (HasFatalFailure()) return;
    ::umask(022);
    // The unknown-key tests rely on `Apache-2.0` and `GPL-9` staying out of this model.
    server.WithModel([](standin::RepoModel& m) { m.licences["mit"] = "MIT text\n"; });
    auto c = gh::NewRESTClient(server.host());
    ASSERT_TRUE(c.ok()) << c.error().Message();
    client = *c;
  }
  // The reset drops just this reference, so a test that copies the shared pointer has to release
  // its copy before tear-down.
  void TearDown() override {
    client.reset();  // its open connection would hold the stand-in's stop
    StandinEnvTest::TearDown();
  }
  // Passes no `read` text, so an apply has to fetch for itself. `cfg` and `warnings` are shared by
  // all calls in a test: the key is overwritten each time, while warnings pile up until cleared.
  Result<std::optional<stage::SwatchResult>> run(const std::string& licence, stage::ApplyMode mode) {
    cfg.License = licence;
    return ProcessLicence(&cfg, project.path(), mode, client.get(), &warnings);
  }
  // Counts from the start of the test and sees the `mit` key alone. Tests that must prove complete
  // silence look at server.Log() instead.
  size_t fetches() { return server.Requests("GET", "/licenses/mit").size(); }

  config::Config cfg;
  testsupport::TempDir project;
  testsupport::TempDir outside;
  std::shared_ptr<gh::RESTClient> client;
  platform::StringWriter warnings;
};

TEST_F(LicenceTest, AMissingLicenceIsFetchedAndWrittenOnlyWhenApplying) {
  auto preview = run("mit", stage::ApplyMode::ModePreview);
  ASSERT_TRUE(preview.ok()) << preview.error().Message();
  // The first star opens the Result, the second the optional row. The row is the same as after an
  // apply, so the file and the request count have to show the difference.
  EXPECT_EQ(**preview, (stage::SwatchResult{"LICENSE", stage::SwatchCategory::WouldCopy, {}}));
  EXPECT_FALSE(project.Exists("LICENSE"));
  EXPECT_EQ(fetches(), 0u);

  auto applied = run("mit", stage::ApplyMode::ModeApply);
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  EXPECT_EQ(**applied, (stage::SwatchResult{"LICENSE", stage::SwatchCategory::WouldCopy, {}}));
  EXPECT_EQ(project.ReadFile("LICENSE"), "MIT text\n");
  struct stat st {};
  // lstat reports a link as a link, so the mode checked is that of the name itself.
  ASSERT_EQ(::lstat(project.Join("LICENSE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // One, not two: the preview before it added nothing.
  EXPECT_EQ(fetches(), 1u);
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(LicenceTest, AnExistingLicenceIsNeverReplaced) {
  project.WriteFile("LICENSE", "my own terms\n");
  // The three modes run in turn on the same file, so the checks after the loop cover all of them
  // at once.
  for (stage::ApplyMode mode :
       {stage::ApplyMode::ModePreview, stage::ApplyMode::ModeApply, stage::ApplyMode::ModeRecut}) {
    auto row = run("mit", mode);
    ASSERT_TRUE(row.ok()) << row.error().Message();
    EXPECT_EQ(**row,
              (stage::SwatchResult{"LICENSE", stage::SwatchCategory::Skipped, stage::NamedReason::FirstFitExists}));
  }
  EXPECT_EQ(project.ReadFile("LICENSE"), "my own terms\n");
  EXPECT_EQ(fetches(), 0u);
}

TEST_F(LicenceTest, ALinkIsReplacedByAFileAndItsTargetKept) {
  outside.WriteFile("target", "elsewhere\n");
  // The target is a readable file, so a stage that followed the link would take it for an existing
  // licence and skip.
  ASSERT_EQ(::symlink(outside.Join("target").c_str(), project.Join("LICENSE").c_str()), 0);
  auto preview = run("mit", stage::ApplyMode::ModePreview);
  ASSERT_TRUE(preview.ok());
  EXPECT_EQ((*preview)->Category, "would copy");
  auto applied = run("mit", stage::ApplyMode::ModeApply);
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  struct stat st {};
  ASSERT_EQ(::lstat(project.Join("LICENSE").c_str(), &st), 0);
  // Together with the unchanged target this shows that the name was replaced and not written
  // through.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(project.ReadFile("LICENSE"), "MIT text\n");
  EXPECT_EQ(outside.ReadFile("target"), "elsewhere\n");
}

TEST_F(LicenceTest, WithoutALicenceOnlyTheAdviceIsWritten) {
  for (const char* none : {"", "none"}) {
    // Without this the second pass would hold the advice twice and fail the exact comparison.
    warnings.clear();
    auto row = run(none, stage::ApplyMode::ModeApply);
    ASSERT_TRUE(row.ok()) << row.error().Message();
    EXPECT_FALSE(row->has_value());
    EXPECT_EQ(warnings.str(), kAdvice);
  }
  // A project that already has a licence file gets no advice, even with none configured.
  project.WriteFile("LICENSE", "x\n");
  warnings.clear();
  auto row = run("none", stage::ApplyMode::ModeApply);
  ASSERT_TRUE(row.ok());
  EXPECT_FALSE(row->has_value());
  EXPECT_EQ(warnings.str(), "");
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(LicenceTest, ADirectoryOrSpecialFileIsAnError) {
  ASSERT_EQ(::mkdir(project.Join("LICENSE").c_str(), 0755), 0);
  auto dir = run("mit", stage::ApplyMode::ModePreview);
  ASSERT_FALSE(dir.ok());
  EXPECT_EQ(dir.error().Message(), "licence destination \"LICENSE\" is a directory");
  // The name has to be free before mkfifo can take it.
  ASSERT_EQ(::rmdir(project.Join("LICENSE").c_str()), 0);
  // Opening a FIFO for reading blocks until a writer comes, so the stage has to judge the file's
  // type before any open; otherwise this test would hang.
  ASSERT_EQ(::mkfifo(project.Join("LICENSE").c_str(), 0644), 0);
  auto fifo = run("mit", stage::ApplyMode::ModeApply);
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(fifo.error().Message(), "licence destination \"LICENSE\" is not a regular file");
}

TEST_F(LicenceTest, AKeyThatIsNoIdentifierNeverReachesARequest) {
  // Pasted into `/licenses/<key>`, each of these would ask for something else: `../user` climbs
  // out of the list, `?x=1` starts a query and `%2F` is an encoded slash.
  for (const char* key : {"../user", "mit/../../user", "mit?x=1", "mit%2F"}) {
    auto row = run(key, stage::ApplyMode::ModeApply);
    ASSERT_FALSE(row.ok()) << key;
    EXPECT_THAT(row.error().Message(), ::testing::StartsWith("fetching licence "));
    EXPECT_FALSE(project.Exists("LICENSE"));
  }
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(LicenceTest, AFailedFetchWritesNothing) {
  auto row = run("Apache-2.0", stage::ApplyMode::ModeApply);
  ASSERT_FALSE(row.ok());
  EXPECT_EQ(row.error().Message(),
            "unknown licence \"Apache-2.0\" in .vestak.yml: set license to a key of GitHub's licence list (such as "
            "MIT or Apache-2.0), or to none");
  EXPECT_FALSE(project.Exists("LICENSE"));
  // The model does hold `mit`, so the failure comes from this scripted reply alone. Its `message`
  // field has to appear after the status, as "HTTP 500: down".
  server.Script("GET", "/licenses/mit", {{500, {}, R"({"message":"down"})"}});
  row = run("mit", stage::ApplyMode::ModeApply);
  ASSERT_FALSE(row.ok());
  EXPECT_THAT(row.error().Message(), ::testing::StartsWith("fetching licence \"mit\": HTTP 500: down"));
  EXPECT_FALSE(project.Exists("LICENSE"));
}

TEST_F(LicenceTest, TheTextIsReadOnlyWhereTheStageWouldWriteItAndWrittenAsRead) {
  auto read = [&](const std::string& licence) {
    cfg.License = licence;
    return ReadLicence(&cfg, project.path(), client.get());
  };
  for (const char* none : {"", "none"}) {
    auto text = read(none);
    ASSERT_TRUE(text.ok()) << text.error().Message();
    EXPECT_FALSE(text->has_value());
  }
  project.WriteFile("LICENSE", "my own terms\n");
  auto kept = read("mit");
  ASSERT_TRUE(kept.ok());
  EXPECT_FALSE(kept->has_value());
  EXPECT_EQ(fetches(), 0u);

  ASSERT_EQ(::unlink(project.Join("LICENSE").c_str()), 0);
  auto missing = read("mit");
  ASSERT_TRUE(missing.ok()) << missing.error().Message();
  EXPECT_EQ(**missing, "MIT text\n");
  EXPECT_EQ(fetches(), 1u);
  // What was read is written; nothing is fetched again.
  cfg.License = "mit";
  // The text handed over differs from the server's "MIT text\n" on purpose: the file's content
  // then shows which of the two was used.
  auto applied = ProcessLicence(&cfg, project.path(), stage::ApplyMode::ModeApply, client.get(), &warnings,
                                std::string("as read\n"));
  ASSERT_TRUE(applied.ok()) << applied.error().Message();
  EXPECT_EQ(project.ReadFile("LICENSE"), "as read\n");
  EXPECT_EQ(fetches(), 1u);

  ASSERT_EQ(::unlink(project.Join("LICENSE").c_str()), 0);
  auto unknown = read("GPL-9");
  ASSERT_FALSE(unknown.ok());
  EXPECT_THAT(unknown.error().Message(), ::testing::StartsWith("unknown licence \"GPL-9\" in .vestak.yml: "));
}

}  // namespace
}  // namespace vestak::projecttree
