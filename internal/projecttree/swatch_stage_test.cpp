/*
 * Runs the swatch stage against real temporary directories and checks both the rows it returns and
 * what is on disk afterwards. The first tests call placeholder substitution alone; the fixture
 * tests then queue config entries and pass them through processSwatches, often in preview, apply
 * and recut in turn. Runs within a test share one directory, so a later run sees the files an
 * earlier one left, and the order of modes matters. The last group covers the root .gitignore and
 * .editorconfig, which follow create-only rules, and calls processSwatch directly where publish
 * hooks or exact content are needed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/managed/execution.hpp"
#include "internal/projecttree/swatch_stage.hpp"
#include "internal/projecttree/swatch_write.hpp"
#include "internal/projecttree/swatch_write_testing.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "internal/swatch/registry.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::projecttree {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::TempDir;

// Recut is the mode that replaces existing files even for first-fit entries, so loops over all
// three also cover the most destructive run.
constexpr stage::ApplyMode P = stage::ApplyMode::ModePreview, A = stage::ApplyMode::ModeApply,
                           R = stage::ApplyMode::ModeRecut;

// Starts each test with no swatch entries and a complete token context, so no file waits for a
// remote unless a test passes a null context.
class SwatchStageTest : public ::testing::Test {
 protected:
  // The umask belongs to the whole process; fixing it keeps the permissions of created files
  // independent of the shell that started the tests.
  void SetUp() override {
    ::umask(022);
    tokens_.Username = "octo";
    tokens_.Owner = "OWNER";
    tokens_.Repo = "REPO";
    // No pre-rendered text is supplied by default; the one test that needs it replaces this map.
    tokens_.GoSwatches = std::map<std::string, std::string>{};
  }
  void Add(const std::string& path, const std::string& alteration) { cfg_.Swatches.push_back({path, alteration}); }
  // Reads the current entries and directory on each call, so a test can edit files between two
  // runs.
  stage::RowsResult<stage::SwatchResult> Run(stage::ApplyMode mode, const std::set<std::string>& reserved = {}) {
    return processSwatches(&cfg_, dir_.path(), mode, &tokens_, reserved);
  }
  // Uses lstat because stat would follow the link and describe its target. A missing path gives
  // false.
  bool IsLink(const std::string& rel) const {
    struct stat st {};
    return ::lstat(dir_.Join(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  // A non-void function cannot use ASSERT_TRUE, so a failed open is only recorded here before the
  // result is moved out.
  platform::RootFS Root() {
    auto r = platform::RootFS::Open(dir_.path());
    EXPECT_TRUE(r.ok());
    return std::move(*r);
  }

  TempDir dir_;
  // Stands for a place beyond the project: links point into it, and tests check that nothing there
  // was created or changed.
  TempDir outside_;
  config::Config cfg_;
  TokenContext tokens_;
};

// The path argument selects which placeholder is recognised, so the same text can be filled for
// one file and left alone for another.
TEST(TokenContextTest, SubstitutesThePlaceholdersOfTheirSwatchesOnly) {
  TokenContext ctx;
  ctx.Username = "octo";
  ctx.Owner = "OWNER";
  ctx.Repo = "REPO";
  // The placeholder appears twice to show that each occurrence is replaced, not just the first.
  EXPECT_EQ(ctx.Substitute("a {{ADVISORY_URL}} b {{ADVISORY_URL}}", "SECURITY.md"),
            "a https://github.com/OWNER/REPO/security/advisories/new b "
            "https://github.com/OWNER/REPO/security/advisories/new");
  EXPECT_EQ(ctx.Substitute("url: \"{{SUPPORT_URL}}\"", ".github/ISSUE_TEMPLATE/config.yml"),
            "url: \"https://github.com/OWNER/REPO/blob/HEAD/SUPPORT.md\"");
  EXPECT_EQ(ctx.Substitute("github: \"{{GITHUB_USERNAME}}\"", ".github/FUNDING.yml"), "github: \"octo\"");
  // A repository on an Enterprise host is advised and supported there.
  TokenContext enterprise = ctx;
  // Only the host part of the URL changes; the owner, repository and trailing path are built as
  // before.
  enterprise.Host = "ghe.example";
  EXPECT_EQ(enterprise.Substitute("{{ADVISORY_URL}}", "SECURITY.md"),
            "https://ghe.example/OWNER/REPO/security/advisories/new");
  EXPECT_EQ(enterprise.Substitute("{{SUPPORT_URL}}", ".github/ISSUE_TEMPLATE/config.yml"),
            "https://ghe.example/OWNER/REPO/blob/HEAD/SUPPORT.md");
  // Exact paths only; other placeholders stay.
  EXPECT_EQ(ctx.Substitute("{{ADVISORY_URL}} {{GITHUB_USERNAME}}", "./SECURITY.md"),
            "{{ADVISORY_URL}} {{GITHUB_USERNAME}}");
  // The support placeholder belongs to the issue template config, so it stays as text in
  // SECURITY.md although the context could fill it.
  EXPECT_EQ(ctx.Substitute("{{SUPPORT_URL}}", "SECURITY.md"), "{{SUPPORT_URL}}");

  // Missing values are handled in two ways: an empty username is filled in as an empty string,
  // which leaves valid YAML, while a URL placeholder stays in the text.
  TokenContext none;
  EXPECT_EQ(none.Substitute("github: \"{{GITHUB_USERNAME}}\"", ".github/FUNDING.yml"), "github: \"\"");
  EXPECT_EQ(none.Substitute("{{ADVISORY_URL}}", "SECURITY.md"), "{{ADVISORY_URL}}");
  // A URL needs both owner and repository, so the owner alone still leaves the placeholder in
  // place.
  none.Owner = "OWNER";
  EXPECT_EQ(none.Substitute("{{SUPPORT_URL}}", ".github/ISSUE_TEMPLATE/config.yml"), "{{SUPPORT_URL}}");
}

// Puts awkward logins into the real catalogue file and parses the result, so escaping is judged by
// what a YAML reader gets back and not by the escaped text.
TEST(TokenContextTest, ALoginFromTheNetworkStaysOneYAMLValue) {
  auto funding = swatch::Content(".github/FUNDING.yml");
  ASSERT_TRUE(funding.ok());
  // Unescaped, the first login would close the quoted value and start a second `custom` key on the
  // next line; the others try a backslash before a quote, a line break with a list item, and a
  // comment sign.
  for (const std::string login : {"octo\"\ncustom: https://evil.example", "a\\\"b", "x\r\n- y", "#not a comment"}) {
    SCOPED_TRACE(login);
    TokenContext ctx;
    ctx.Username = login;
    std::string text = ctx.Substitute(*funding, ".github/FUNDING.yml");
    auto doc = yaml::Parse(text);
    ASSERT_TRUE(doc.ok()) << doc.error().Message() << "\n" << text;
    auto keys = yaml::MapByKey(doc->Root());
    ASSERT_TRUE(keys.ok()) << keys.error().Message();
    ASSERT_EQ(keys->count("github"), 1u);
    // The parsed value must equal the login byte for byte, so dropping or replacing awkward
    // characters would fail as well.
    EXPECT_EQ(keys->at("github")->Text(), login);
    EXPECT_TRUE(keys->at("custom")->IsNull()) << "the login added a value";
  }
}

// Characters that could end a path segment are percent-encoded: the quote becomes %22, the newline
// %0A and each slash %2F. The two dots may stay, because without real slashes around them
// `x%2F..%2Fy` is a single segment.
TEST(TokenContextTest, ANameOnlyFillsItsOwnPathSegment) {
  TokenContext ctx;
  ctx.Owner = "a\"b\nc";
  ctx.Repo = "x/../y";
  EXPECT_EQ(ctx.Substitute("{{ADVISORY_URL}}", "SECURITY.md"),
            "https://github.com/a%22b%0Ac/x%2F..%2Fy/security/advisories/new");
}

// Runs the same three entries as preview, first apply and second apply, covering each alteration
// mode on a missing and then an existing file.
TEST_F(SwatchStageTest, WritesEntriesInOrderWithPlaceholdersFilled) {
  Add("SECURITY.md", "always");
  Add(".github/FUNDING.yml", "first-fit");
  Add("CONTRIBUTING.md", "never");
  auto previewed = Run(P);
  ASSERT_FALSE(previewed.err) << previewed.err.Message();
  EXPECT_EQ(previewed.value, (std::vector<stage::SwatchResult>{
                                {"SECURITY.md", stage::SwatchCategory::WouldCopy, {}},
                                {".github/FUNDING.yml", stage::SwatchCategory::WouldCopy, {}},
                                {"CONTRIBUTING.md", stage::SwatchCategory::Skipped, stage::NamedReason::ModeNever}}));
  EXPECT_FALSE(dir_.Exists("SECURITY.md"));
  // A preview must not create the parent directory either, not only the file in it.
  EXPECT_FALSE(dir_.Exists(".github"));

  auto applied = Run(A);
  ASSERT_FALSE(applied.err) << applied.err.Message();
  // An apply reports a created file as WouldCopy too, so its rows can be compared directly with
  // those of the preview.
  EXPECT_EQ(applied.value, previewed.value);
  std::string security = dir_.ReadFile("SECURITY.md");
  EXPECT_THAT(security, HasSubstr("https://github.com/OWNER/REPO/security/advisories/new"));
  EXPECT_THAT(security, Not(HasSubstr("{{")));
  EXPECT_THAT(dir_.ReadFile(".github/FUNDING.yml"), HasSubstr("\"octo\""));
  EXPECT_FALSE(dir_.Exists("CONTRIBUTING.md"));

  // On the second apply the `always` file is compared by content hash and found equal, whereas the
  // `first-fit` file is skipped merely because it exists.
  auto again = Run(A);
  ASSERT_FALSE(again.err) << again.err.Message();
  EXPECT_EQ(again.value, (std::vector<stage::SwatchResult>{
                            {"SECURITY.md", stage::SwatchCategory::NoChange, {}},
                            {".github/FUNDING.yml", stage::SwatchCategory::Skipped, stage::NamedReason::FirstFitExists},
                            {"CONTRIBUTING.md", stage::SwatchCategory::Skipped, stage::NamedReason::ModeNever}}));
}

// Such entries are dropped silently instead of being reported as skipped, so the result holds only
// rows this stage is responsible for.
TEST_F(SwatchStageTest, EntriesOfOtherStagesAndInactiveEntriesGiveNoRow) {
  for (const char* path :
       {".github/dependabot.yml", "wiki/Home.md", "pages/theme.js", ".vestak.yml", ".github/workflows/vestak-pages.yml",
        ".github/workflows/vestak-wiki.yml", "ruff.toml", "Dockerfile", "justfile"}) {
    Add(path, "always");
  }
  Add("SUPPORT.md", "always");
  // Only the justfile is in the reserved set given here; the other eight entries must be left out
  // without its help.
  auto rows = Run(A, {"justfile"});
  ASSERT_FALSE(rows.err) << rows.err.Message();
  EXPECT_EQ(rows.value, (std::vector<stage::SwatchResult>{{"SUPPORT.md", stage::SwatchCategory::WouldCopy, {}}}));
  EXPECT_FALSE(dir_.Exists("justfile"));
  EXPECT_FALSE(dir_.Exists("pages"));
}

TEST_F(SwatchStageTest, TheRunsReservedSetLeavesEveryOwnedDestinationAlone) {
  const std::set<std::string> reserved = managed::managedExcludedPaths();
  // Pins the size of the set, so adding or removing an owned destination fails here until the
  // number is updated.
  EXPECT_EQ(reserved.size(), 39u);
  for (const char* path : {"justfile", "flake.nix", "just/loader.just", "nix/hooks/go.nix", "just/vestak.just",
                           "nix/patches/blender-agent-bridge-local-glb.patch", ".mcp.json", ".codex/config.toml",
                           "opencode.json", ".pi/mcp.json", ".github/dependabot.yml"}) {
    EXPECT_EQ(reserved.count(path), 1u) << path;
  }
  // Swatches of the catalogue that share a path with an owned destination.
  Add("justfile", "always");
  Add("flake.nix", "first-fit");
  Add("SUPPORT.md", "always");
  // Reserved entries must give no row even in recut, which would otherwise replace existing files.
  // Only the path of the remaining row is compared, since its category varies: SUPPORT.md is
  // copied in apply and then overwritten in recut.
  for (stage::ApplyMode mode : {P, A, R}) {
    auto rows = Run(mode, reserved);
    ASSERT_FALSE(rows.err) << rows.err.Message();
    ASSERT_EQ(rows.value.size(), 1u);
    EXPECT_EQ(rows.value[0].Path, "SUPPORT.md");
  }
  EXPECT_FALSE(dir_.Exists("justfile"));
  EXPECT_FALSE(dir_.Exists("flake.nix"));
}

// The stage loads the content before the alteration mode is decided, so an unknown path is an
// error even for an entry that would never be written.
TEST_F(SwatchStageTest, ANeverEntryIsStillReadFromTheCatalogue) {
  Add("no/such/swatch.md", "never");
  auto rows = Run(P);
  EXPECT_THAT(rows.err.Message(), ::testing::StartsWith("reading swatch \"no/such/swatch.md\": "));
  EXPECT_TRUE(rows.value.empty());
}

// Pre-rendered text takes the place of the catalogue text but still goes through substitution, so
// its placeholder is filled.
TEST_F(SwatchStageTest, PreRenderedGoSwatchesAreUsedAsGiven) {
  tokens_.GoSwatches = std::map<std::string, std::string>{{"SECURITY.md", "rendered {{ADVISORY_URL}}\n"}};
  Add("SECURITY.md", "always");
  auto rows = Run(A);
  ASSERT_FALSE(rows.err) << rows.err.Message();
  EXPECT_EQ(dir_.ReadFile("SECURITY.md"), "rendered https://github.com/OWNER/REPO/security/advisories/new\n");
}

// Mode words are case-sensitive. In recut, processSwatch writes before it reaches its own check of
// the mode, so the stage has to refuse the word ahead of that call.
TEST_F(SwatchStageTest, AnEntryWithAWordOutsideTheVocabularyStopsTheStageBeforeItsFile) {
  Add("SUPPORT.md", "always");
  Add("CONTRIBUTING.md", "Always");
  Add("CODE_OF_CONDUCT.md", "always");
  for (stage::ApplyMode mode : {P, A, R}) {
    auto rows = Run(mode);
    EXPECT_EQ(rows.err.Message(), "unknown alteration mode \"Always\" for swatch \"CONTRIBUTING.md\"");
    ASSERT_EQ(rows.value.size(), 1u);
    EXPECT_EQ(rows.value[0].Path, "SUPPORT.md");
  }
  EXPECT_FALSE(dir_.Exists("CONTRIBUTING.md"));
  EXPECT_FALSE(dir_.Exists("CODE_OF_CONDUCT.md"));
}

TEST_F(SwatchStageTest, AFailureEndsTheStageWithTheRowsOfWhatWasDone) {
  Add("SUPPORT.md", "always");
  Add("CONTRIBUTING.md", "always");
  Add("CODE_OF_CONDUCT.md", "always");
  // A directory at the second destination makes the middle entry fail, which leaves one entry
  // before it and one after it to observe. Earlier writes are not rolled back.
  ASSERT_EQ(::mkdir(dir_.Join("CONTRIBUTING.md").c_str(), 0755), 0);
  auto rows = Run(A);
  EXPECT_EQ(rows.err.Message(),
            "checking swatch \"CONTRIBUTING.md\": swatch destination \"CONTRIBUTING.md\" is a directory");
  // Written before the failure, and so reported; nothing after it.
  ASSERT_EQ(rows.value.size(), 1u);
  EXPECT_EQ(rows.value[0].Path, "SUPPORT.md");
  EXPECT_EQ(rows.value[0].Category, stage::SwatchCategory::WouldCopy);
  EXPECT_TRUE(dir_.Exists("SUPPORT.md"));
  EXPECT_FALSE(dir_.Exists("CODE_OF_CONDUCT.md"));
}

// The parent is checked in preview as well, so a preview reports the same refusal that an apply
// would meet.
TEST_F(SwatchStageTest, ALinkedGithubDirectoryStopsTheStageAndNothingIsWrittenOutside) {
  ASSERT_EQ(::symlink(outside_.path().c_str(), dir_.Join(".github").c_str()), 0);
  Add(".github/pull_request_template.md", "always");
  for (stage::ApplyMode mode : {P, A, R}) {
    auto rows = Run(mode);
    EXPECT_EQ(rows.err.Message(), "swatch parent \".github\" is a symlink");
  }
  EXPECT_FALSE(outside_.Exists("pull_request_template.md"));
}

// Without a repository the placeholders cannot be filled: the file waits
// rather than being written with them.
TEST_F(SwatchStageTest, ANoneContextLeavesNoPlaceholdersAndTheFileWaits) {
  Add("SECURITY.md", "always");
  Add(".github/ISSUE_TEMPLATE/config.yml", "first-fit");
  Add("SUPPORT.md", "always");
  // Called directly because Run passes the fixture's tokens. SUPPORT.md is still written, so
  // waiting entries do not hold back the others.
  auto rows = processSwatches(&cfg_, dir_.path(), A, nullptr, {});
  ASSERT_FALSE(rows.err) << rows.err.Message();
  EXPECT_EQ(
      rows.value,
      (std::vector<stage::SwatchResult>{
          {"SECURITY.md", stage::SwatchCategory::Skipped, stage::NamedReason::WaitsForRemote},
          {".github/ISSUE_TEMPLATE/config.yml", stage::SwatchCategory::Skipped, stage::NamedReason::WaitsForRemote},
          {"SUPPORT.md", stage::SwatchCategory::WouldCopy, {}}}));
  EXPECT_FALSE(dir_.Exists("SECURITY.md"));
  EXPECT_FALSE(dir_.Exists(".github/ISSUE_TEMPLATE/config.yml"));
}

TEST_F(SwatchStageTest, AMissingProjectDirectoryIsNamed) {
  Add("SUPPORT.md", "always");
  auto rows = processSwatches(&cfg_, dir_.Join("missing"), A, &tokens_, {});
  EXPECT_THAT(rows.err.Message(), ::testing::StartsWith("opening project root \"" + dir_.Join("missing") + "\": "));
}

// ---- the root .gitignore ----

TEST_F(SwatchStageTest, TheRootIgnoreFileIsCreatedOnceAndThenPreserved) {
  // For this path `always` does not mean keeping the file equal to the catalogue: it is created
  // when absent and afterwards belongs to the user.
  Add(".gitignore", "always");
  auto previewed = Run(P);
  ASSERT_FALSE(previewed.err) << previewed.err.Message();
  EXPECT_EQ(previewed.value, (std::vector<stage::SwatchResult>{{".gitignore", stage::SwatchCategory::WouldCopy, {}}}));
  EXPECT_FALSE(dir_.Exists(".gitignore"));

  auto created = Run(A);
  ASSERT_FALSE(created.err) << created.err.Message();
  EXPECT_EQ(created.value, previewed.value);
  auto catalogue = swatch::Content(".gitignore");
  ASSERT_TRUE(catalogue.ok());
  EXPECT_EQ(dir_.ReadFile(".gitignore"), *catalogue);

  // With an ordinary `always` swatch these differing bytes would be overwritten in apply and
  // recut; here all three modes must report the file as preserved.
  dir_.WriteFile(".gitignore", "mine\n");
  for (stage::ApplyMode mode : {P, A, R}) {
    auto kept = Run(mode);
    ASSERT_FALSE(kept.err) << kept.err.Message();
    EXPECT_EQ(kept.value, (std::vector<stage::SwatchResult>{{".gitignore", stage::SwatchCategory::NoChange,
                                                            stage::NamedReason::ExistingRootPreserved}}));
  }
  EXPECT_EQ(dir_.ReadFile(".gitignore"), "mine\n");
}

TEST_F(SwatchStageTest, ALinkedRootIgnoreFileIsPreservedEvenInRecut) {
  // At an ordinary destination a symlink is replaced by a regular file, but here the link counts
  // as an existing ignore file and must survive along with its target.
  outside_.WriteFile("ignore", "outside\n");
  ASSERT_EQ(::symlink(outside_.Join("ignore").c_str(), dir_.Join(".gitignore").c_str()), 0);
  Add(".gitignore", "always");
  auto rows = Run(R);
  ASSERT_FALSE(rows.err) << rows.err.Message();
  EXPECT_EQ(rows.value, (std::vector<stage::SwatchResult>{{".gitignore", stage::SwatchCategory::NoChange,
                                                          stage::NamedReason::ExistingRootPreserved}}));
  EXPECT_TRUE(IsLink(".gitignore"));
  EXPECT_EQ(outside_.ReadFile("ignore"), "outside\n");
}

TEST_F(SwatchStageTest, ARootIgnoreFileThatAppearsDuringTheCreateWins) {
  files::publishHooks hooks;
  // Creates the file after the destination was found missing but before the new one is put in
  // place, as another process might. Returning an empty Error lets the publish go on and meet it.
  hooks.beforeRename = [&](std::string_view) {
    dir_.WriteFile(".gitignore", "theirs\n");
    return Error();
  };
  platform::RootFS root = Root();
  // Losing the race is not a failure: the row is the same as if the file had been there from the
  // start.
  auto row = processSwatch(root, ".gitignore", "first-fit", "ours\n", A, &hooks);
  ASSERT_TRUE(row.ok()) << row.error().Message();
  EXPECT_EQ(*row, (stage::SwatchResult{".gitignore", stage::SwatchCategory::NoChange,
                                       stage::NamedReason::ExistingRootPreserved}));
  EXPECT_EQ(dir_.ReadFile(".gitignore"), "theirs\n");
}

TEST_F(SwatchStageTest, ARootIgnoreFileCreateFailureIsReturned) {
  files::publishHooks hooks;
  // Fails the create before any content is written, so the destination must not exist afterwards
  // and the error must reach the caller.
  hooks.beforeTempWrite = [](std::string_view) { return Error::New("disk full"); };
  platform::RootFS root = Root();
  auto row = processSwatch(root, ".gitignore", "always", "ours\n", A, &hooks);
  EXPECT_EQ(row.error().Message(), "writing temporary managed file for \".gitignore\": disk full");
  EXPECT_FALSE(dir_.Exists(".gitignore"));
}

TEST_F(SwatchStageTest, RootIgnoreDestinationsThatCannotBeUsed) {
  platform::RootFS root = Root();
  ASSERT_EQ(::mkdir(dir_.Join(".gitignore").c_str(), 0755), 0);
  EXPECT_EQ(processSwatch(root, ".gitignore", "always", "x", P).error().Message(),
            "checking swatch \".gitignore\": swatch destination \".gitignore\" is a directory");
  Add(".gitignore", "first-fit");
  // The preflight finds the same obstacle as processSwatch but reports it under its own prefix,
  // before any swatch is processed.
  EXPECT_EQ(preflightIgnoreRoot(&cfg_, dir_.path()).Message(),
            "checking protected ignore root: swatch destination \".gitignore\" is a directory");
  ASSERT_EQ(::rmdir(dir_.Join(".gitignore").c_str()), 0);
  // A FIFO is neither a regular file nor a symlink, the two kinds that are accepted here.
  ASSERT_EQ(::mkfifo(dir_.Join(".gitignore").c_str(), 0600), 0);
  EXPECT_EQ(preflightIgnoreRoot(&cfg_, dir_.path()).Message(),
            "checking protected ignore root: swatch destination \".gitignore\" is not a regular file or symlink");
  // `never` is decided before the destination is looked at, so the FIFO causes no error.
  EXPECT_EQ(processSwatch(root, ".gitignore", "never", "x", A)->Reason, "mode never");

  // Only an active entry that is not "never" is inspected.
  cfg_.Swatches = {{".gitignore", "never"}};
  // The FIFO is still in place, so success shows that the preflight did not inspect it.
  EXPECT_FALSE(preflightIgnoreRoot(&cfg_, dir_.path()));
  cfg_.Swatches = {};
  // Without an entry the project directory is not even opened, so a missing one gives no error; a
  // null config is treated the same way.
  EXPECT_FALSE(preflightIgnoreRoot(&cfg_, dir_.Join("missing")));
  EXPECT_FALSE(preflightIgnoreRoot(nullptr, dir_.path()));
}

TEST_F(SwatchStageTest, TheEditorConfigStarterIsCreatedWithoutReplacingAnything) {
  platform::RootFS root = Root();
  auto previewed = processSwatch(root, ".editorconfig", "always", "root = true\n", P);
  ASSERT_TRUE(previewed.ok()) << previewed.error().Message();
  EXPECT_EQ(*previewed, (stage::SwatchResult{".editorconfig", stage::SwatchCategory::WouldCopy, {}}));
  EXPECT_FALSE(dir_.Exists(".editorconfig"));
  auto created = processSwatch(root, ".editorconfig", "first-fit", "root = true\n", A);
  ASSERT_TRUE(created.ok()) << created.error().Message();
  EXPECT_EQ(*created, (stage::SwatchResult{".editorconfig", stage::SwatchCategory::WouldCopy, {}}));
  EXPECT_EQ(dir_.ReadFile(".editorconfig"), "root = true\n");
  // Recut overwrites an ordinary swatch, but this starter file is skipped once it exists, whatever
  // its content.
  auto recut = processSwatch(root, ".editorconfig", "always", "other\n", R);
  ASSERT_TRUE(recut.ok()) << recut.error().Message();
  EXPECT_EQ(recut->Category, "skipped");
  EXPECT_EQ(dir_.ReadFile(".editorconfig"), "root = true\n");
}

}  // namespace
}  // namespace vestak::projecttree
