// What a run does with the user's own files and words: bytes it replaces
// or removes are kept first, comments of `.vestak.yml` survive a rewrite,
// cards written before Pages leave room for the starter site, and swatches
// that name the repository wait for a remote. All through the built binary
// in a real git working tree whose origin is the stand-in GitHub server.

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/crash.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/plain_rows.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"
#include "test/support/wiki_git.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::PlainRowOf;
using testsupport::RunOutput;

// A directory that is missing or cannot be opened gives the same empty list as an empty one. Names
// come in the order readdir returns them, which is unspecified, so callers should not depend on it
// beyond a single entry.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") out.push_back(name);
  }
  ::closedir(d);
  return out;
}

// Unlike a fixture with a ready configuration, this one leaves `.vestak.yml` to each test. Most of
// the tests write it, commit it, and then run `baste` or `alter`, because whether Git holds the
// current bytes decides if a copy is kept.
class UserFilesTest : public testsupport::StandinCloneTest {
 protected:
  RunOutput vestak(std::vector<std::string> args, const std::string& dir = "") {
    args.insert(args.begin(), {"--format", "plain"});
    // An empty `dir` stands for the clone. Tests that need a directory without Git, or a second
    // repository, pass its path.
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), dir.empty() ? repo.path() : dir);
  }
  // The one run directory below the recovery storage.
  std::string backupRun() {
    // A function that returns a value cannot use ASSERT, so a wrong count is recorded and the test
    // goes on. The empty result for no runs avoids reading runs[0] from an empty list.
    std::vector<std::string> runs = entries(repo.Join(".git/vestak/backups"));
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? "" : ".git/vestak/backups/" + runs[0];
  }
};

// "always" makes `alter` replace files that already exist, which is what forces the backups in the
// tests that use this text. The run also handles files not named here, such as a workflow at a
// retired path.
constexpr const char* kAlwaysConfig =
    "license: MIT\n"
    "swatches:\n"
    "  - path: SECURITY.md\n"
    "    alteration: always\n"
    "  - path: CONTRIBUTING.md\n"
    "    alteration: always\n"
    "  - path: SUPPORT.md\n"
    "    alteration: always\n"
    "  - path: CODE_OF_CONDUCT.md\n"
    "    alteration: always\n";

// Sets four files against each other: one untracked, one edited, one retired and one unchanged
// since the commit. The first three lose bytes that exist nowhere else and need a copy, while the
// last can be restored from Git.
TEST_F(UserFilesTest, BytesGitDoesNotHoldAreKeptBeforeAReplaceOrARemoval) {
  repo.WriteFile(".vestak.yml", kAlwaysConfig);
  repo.WriteFile("CONTRIBUTING.md", "committed guide\n");
  repo.WriteFile("SUPPORT.md", "committed support\n");
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
  // Untracked, changed since the commit, a workflow of the user's own at a
  // retired path; CONTRIBUTING.md stays as committed.
  repo.WriteFile("SECURITY.md", "my own policy\n");
  repo.WriteFile("SUPPORT.md", "edited support\n");
  repo.WriteFile(".github/workflows/vestak.yml", "name: mine\n");

  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  for (const char* path : {"SECURITY.md", "SUPPORT.md", ".github/workflows/vestak.yml"}) {
    EXPECT_THAT(preview.out, HasSubstr(std::string("Backup: Git does not hold the current bytes of \"") + path +
                                       "\"; a copy will be kept in \".git/vestak/backups/\" before it is replaced "
                                       "or removed.\n"));
  }
  // The closing quote and semicolon belong to the wording of the notice, so an ordinary row or
  // another mention of CONTRIBUTING.md does not match.
  EXPECT_THAT(preview.out, Not(HasSubstr("\"CONTRIBUTING.md\";")));
  EXPECT_EQ(PlainRowOf(preview.out, "SECURITY.md"), "would overwrite: SECURITY.md");
  // The preview announces the copies but must not create the storage directory.
  EXPECT_FALSE(repo.Exists(".git/vestak/backups"));

  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(PlainRowOf(applied.out, "SECURITY.md"), "overwritten: SECURITY.md");
  EXPECT_THAT(repo.ReadFile("SECURITY.md"), HasSubstr("security/advisories/new"));
  EXPECT_FALSE(repo.Exists(".github/workflows/vestak.yml"));
  // The run directory's name is not known in advance, so it is read from disk and then used to
  // build the exact paths expected below.
  std::string run = backupRun();
  struct kept {
    const char* path;
    const char* bytes;
  };
  for (const kept& k : {kept{"SECURITY.md", "my own policy\n"}, kept{"SUPPORT.md", "edited support\n"},
                        kept{".github/workflows/vestak.yml", "name: mine\n"}}) {
    // A copy keeps the file's path below the run directory, so the workflow is found at
    // `<run>/.github/workflows/vestak.yml`. This keeps files with the same name in different
    // directories apart.
    EXPECT_EQ(repo.ReadFile(run + "/" + k.path), k.bytes) << k.path;
    EXPECT_THAT(applied.out, HasSubstr(std::string("Backup: the previous \"") + k.path + "\" is kept at \"" + run +
                                       "/" + k.path + "\".\n"));
  }
  EXPECT_FALSE(repo.Exists(run + "/CONTRIBUTING.md")) << "committed bytes need no copy";
  // Shows that the file was in fact replaced. Otherwise the missing copy would prove nothing,
  // since an untouched file needs none either.
  EXPECT_NE(repo.ReadFile("CONTRIBUTING.md"), "committed guide\n");
  // The storage is private to the user.
  EXPECT_EQ(testsupport::RunCommand({"stat", "-c", "%a", repo.Join(".git/vestak/backups")}).out, "700\n");

  // A second run meets vestak's own bytes, and keeps nothing more.
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "swatches"));
  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.out, Not(HasSubstr("Backup:")));
  // The count is still 1, so a run with nothing to keep adds no empty run directory.
  EXPECT_EQ(entries(repo.Join(".git/vestak/backups")).size(), 1u);
}

TEST_F(UserFilesTest, WithoutAGitDirectoryTheBackupIsAHiddenFileBesideTheOriginal) {
  // This directory is never made a repository, so there is no `.git` to hold the storage, and no
  // commit that could hold the bytes.
  testsupport::TempDir plain;
  plain.WriteFile(".vestak.yml", kAlwaysConfig);
  plain.WriteFile("CONTRIBUTING.md", "my guide\n");
  // The first choice of backup name is already taken. The new copy has to move on to the name
  // ending in "-2", and the earlier backup must keep its contents.
  plain.WriteFile(".CONTRIBUTING.md.vestak-backup", "an earlier backup\n");

  RunOutput applied = vestak({"alter"}, plain.path());
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_THAT(applied.out,
              HasSubstr("Backup: the previous \"CONTRIBUTING.md\" is kept at \".CONTRIBUTING.md.vestak-backup-2\".\n"));
  EXPECT_EQ(plain.ReadFile(".CONTRIBUTING.md.vestak-backup-2"), "my guide\n");
  EXPECT_EQ(plain.ReadFile(".CONTRIBUTING.md.vestak-backup"), "an earlier backup\n");
  EXPECT_NE(plain.ReadFile("CONTRIBUTING.md"), "my guide\n");
}

// A retired entry makes the run rewrite `.vestak.yml`.
TEST_F(UserFilesTest, ARewrittenConfigKeepsTheUsersCommentsOrKeepsTheOldFile) {
  // Both cases run in the same clone, and their order matters. The first expects no backup
  // directory at all and the second expects exactly one run in it, so putting the second case
  // first would make both checks fail or mislead.
  struct testCase {
    const char* name;
    const char* retiredComment;  // before the retired entry, whose line goes
    bool backup;
  };
  for (const testCase& c : {testCase{"every comment has its line", "", false},
                            testCase{"a comment on a removed entry", "  # the old workflow\n", true}}) {
    SCOPED_TRACE(c.name);
    // The text has comments in each kind of place: a header, above a key, behind a value, above an
    // entry and at the end. Only the line from `retiredComment` differs between the cases, so it
    // alone decides whether a backup is made.
    std::string config = std::string("# Fitted by vestak on 2026-01-01\n") +
                         "# MIT, as agreed with the team\n"
                         "license: MIT  # do not change\n"
                         "swatches:\n" +
                         c.retiredComment +
                         "  - path: .github/workflows/vestak.yml\n"
                         "    alteration: triggered\n"
                         "  # the guide is ours\n"
                         "  - path: CONTRIBUTING.md\n"
                         "    alteration: never  # hand-written\n"
                         "# end of file\n";
    repo.WriteFile(".vestak.yml", config);
    // With the bytes committed, Git's lack of them cannot be the reason for a backup. What remains
    // is a comment that the rewrite has no place for.
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), c.name));

    RunOutput preview = vestak({"baste"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    std::string row = c.backup ? "would update: .vestak.yml (comments it could not keep are in the backup)"
                               : "would update: .vestak.yml";
    EXPECT_EQ(PlainRowOf(preview.out, ".vestak.yml"), row);

    RunOutput applied = vestak({"alter"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    std::string text = repo.ReadFile(".vestak.yml");
    // The comment above the key and the one behind its value are checked together with the line
    // they belong to, so a comment that survived but moved elsewhere would fail.
    EXPECT_THAT(text, HasSubstr("# MIT, as agreed with the team\nlicense: MIT  # do not change\n"));
    EXPECT_THAT(text, HasSubstr("  # the guide is ours\n  - path: CONTRIBUTING.md\n    alteration: never  # hand-written\n"));
    EXPECT_THAT(text, HasSubstr("# end of file\n"));
    // The header line with its date is not treated as a comment of the user's: it goes, and the
    // first case still expects no backup.
    EXPECT_THAT(text, Not(HasSubstr("Fitted by vestak on 2026-01-01")));
    // The retired entry's path line ended in these characters, so their absence shows that the
    // entry was removed and not merely changed.
    EXPECT_THAT(text, Not(HasSubstr("vestak.yml\n")));
    // Comments are put back as text, which could spoil the indentation or structure, so a separate
    // YAML tool has to accept the result. Line length is not checked, and a failure prints the
    // whole file.
    ASSERT_EQ(testsupport::RunCommand({"yamllint", "-d", "{extends: relaxed, rules: {line-length: disable}}",
                                       repo.Join(".vestak.yml")})
                  .status,
              0)
        << text;
    if (c.backup) {
      EXPECT_EQ(PlainRowOf(applied.out, ".vestak.yml"),
                "updated: .vestak.yml (comments it could not keep are in the backup)");
      std::string run = backupRun();
      // The copy is compared with the whole original, so the comment that was lost in the rewrite
      // can be recovered from it.
      EXPECT_EQ(repo.ReadFile(run + "/.vestak.yml"), config);
      EXPECT_THAT(applied.out, HasSubstr("Backup: the previous \".vestak.yml\" is kept at \"" + run + "/.vestak.yml\".\n"));
    } else {
      EXPECT_EQ(PlainRowOf(applied.out, ".vestak.yml"), "updated: .vestak.yml");
      EXPECT_FALSE(repo.Exists(".git/vestak/backups"));
    }
  }
}

// A committed `.vestak.yml` whose comments the rewrite cannot all place is
// kept all the same: the notice says why, and which entry goes.
TEST_F(UserFilesTest, TheBackupNoticeOfARewrittenConfigGivesItsReason) {
  const std::string retired = "  - path: .github/workflows/vestak.yml\n    alteration: triggered\n";
  const std::string rest = "  - path: CONTRIBUTING.md\n    alteration: never\n";
  const std::string storage = "; a copy will be kept in \".git/vestak/backups/\" before it is replaced.\n";
  // Both notices begin with this text and end with `storage`. Only the middle part, about the
  // comments, differs between the cases.
  const std::string drops =
      "Backup: the rewrite of \".vestak.yml\" drops the retired swatch entry \".github/workflows/vestak.yml\" and ";
  struct Case {
    // The first case loses one comment, the line above the retired entry. The second also has "#
    // retired" behind the path, which makes 2, and the notice then gives the count and quotes only
    // the first.
    std::string swatches, notice;
  } cases[] = {
      {"  # the old workflow\n" + retired + rest,
       drops + "has no place for the comment \"# the old workflow\"" + storage},
      {"  # the old workflow\n  - path: .github/workflows/vestak.yml  # retired\n    alteration: triggered\n" + rest,
       drops + "has no place for 2 comments, the first \"# the old workflow\"" + storage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.swatches);
    const std::string config = "license: MIT\nswatches:\n" + c.swatches;
    repo.WriteFile(".vestak.yml", config);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
    RunOutput committed = vestak({"baste"});
    ASSERT_EQ(committed.status, 0) << committed.err;
    EXPECT_THAT(committed.out, HasSubstr(c.notice));
    // The committed file must get the notice about comments and not the one about missing bytes,
    // which would be untrue here.
    EXPECT_THAT(committed.out, Not(HasSubstr("Git does not hold")));
    EXPECT_EQ(PlainRowOf(committed.out, ".vestak.yml"),
              "would update: .vestak.yml (comments it could not keep are in the backup)");

    // Edited since the commit, the bytes are not Git's: that notice holds.
    repo.WriteFile(".vestak.yml", config + "# edited\n");
    // The added line makes the file differ from the commit, while the comments that have no place
    // are still there. Both reasons now apply, and the checks below expect only the one about Git.
    RunOutput edited = vestak({"baste"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    EXPECT_THAT(edited.out, HasSubstr("Backup: Git does not hold the current bytes of \".vestak.yml\"; a copy will be "
                                      "kept in \".git/vestak/backups/\" before it is replaced or removed.\n"));
    EXPECT_THAT(edited.out, Not(HasSubstr("has no place")));
  }
  // Only `baste` has run in this test, so nothing may have been stored in spite of all the
  // notices.
  EXPECT_FALSE(repo.Exists(".git/vestak/backups"));
}

// The writer's examples for an empty variables list stand in for the list:
// once the user declares one below them, a rewrite leaves them out.
TEST_F(UserFilesTest, TheVariablesExamplesGoOnceTheListIsDeclared) {
  const std::string examples =
      "# Repository Actions variables are non-secret values.\n"
      "# Vestak creates or updates only declared variables and leaves others unchanged.\n";
  // The variables list follows the examples directly, as if the user had filled it in below them.
  // The retired swatch entry is there to make `alter` rewrite the file at all.
  repo.WriteFile(".vestak.yml", "license: MIT\n\n" + examples +
                                    "variables:\n  - name: REGION\n    value: \"eu\"\n\n"
                                    "swatches:\n  - path: .github/workflows/vestak.yml\n    alteration: triggered\n");
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(PlainRowOf(applied.out, ".vestak.yml"), "updated: .vestak.yml");
  const std::string text = repo.ReadFile(".vestak.yml");
  EXPECT_THAT(text, Not(HasSubstr(examples)));
  // The leading line break requires `variables:` to start a line, so a commented-out form would
  // not match.
  EXPECT_THAT(text, HasSubstr("\nvariables:\n  - name: REGION\n    value: \"eu\"\n"));
  // The examples are dropped here without counting as lost comments of the user's, so a committed
  // file needs no backup.
  EXPECT_THAT(applied.out, Not(HasSubstr("Backup:")));

  // Emptied again, the examples are back, once.
  repo.WriteFile(".vestak.yml", "license: MIT\nswatches:\n  - path: .github/workflows/vestak.yml\n"
                                "    alteration: triggered\n");
  RunOutput emptied = vestak({"alter"});
  ASSERT_EQ(emptied.status, 0) << emptied.err;
  const std::string again = repo.ReadFile(".vestak.yml");
  // The examples return together with a commented-out `# variables:` line, which takes the place
  // of the declared list.
  EXPECT_THAT(again, HasSubstr(examples + "# variables:\n"));
  // The first and last positions are equal only if the text occurs once. Both would also be equal
  // if it were missing, but the check above rules that out.
  EXPECT_EQ(again.find(examples), again.rfind(examples));
}

TEST_F(UserFilesTest, CardsWrittenBeforePagesLeaveRoomForTheStarterSite) {
  // Pages is not enabled yet, so the cards are the first files to appear below `pages/`.
  repo.WriteFile(".vestak.yml", "license: MIT\nswatches: []\n");
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
  RunOutput cards = vestak({"social"});
  ASSERT_EQ(cards.status, 0) << cards.err;
  ASSERT_TRUE(repo.Exists("pages/social/hero-dark.svg"));
  // The card's bytes are kept for two uses: to show that `alter` leaves the card alone, and to
  // place the same card in the second repository.
  std::string hero = repo.ReadFile("pages/social/hero-dark.svg");

  // With Pages on, a `pages/` directory that already exists could pass for a site of the user's
  // own. Holding only cards, it must still receive the starter files.
  repo.WriteFile(".vestak.yml", "license: MIT\npages:\n  enabled: true\nswatches: []\n");
  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  for (const char* path : {"pages/index.html", "pages/style.css", "pages/theme.js", "pages/icon.svg"}) {
    EXPECT_EQ(PlainRowOf(preview.out, path), std::string("would copy: ") + path);
  }
  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  for (const char* path : {"pages/index.html", "pages/style.css", "pages/theme.js", "pages/icon.svg"}) {
    EXPECT_EQ(PlainRowOf(applied.out, path), std::string("copied: ") + path);
  }
  EXPECT_EQ(repo.ReadFile("pages/social/hero-dark.svg"), hero);

  // Anything else beside the cards is a site of the user's own.
  testsupport::TempDir other;
  ASSERT_TRUE(testsupport::InitGitRepo(other.path()));
  ASSERT_TRUE(testsupport::SetRemote(other.path(), "origin", server.remote_url()));
  other.WriteFile(".vestak.yml", "license: MIT\npages:\n  enabled: true\nswatches: []\n");
  // The card is the same as in the first repository, so notes.txt is the one addition to the cards
  // that turns the directory into the user's site.
  other.WriteFile("pages/social/hero-dark.svg", hero);
  other.WriteFile("pages/social/notes.txt", "mine\n");
  RunOutput mine = vestak({"baste"}, other.path());
  EXPECT_EQ(mine.status, 1);
  // A site of the user's own is expected to have its index page, so the run stops on the missing
  // file and does not add starter files to it.
  EXPECT_THAT(mine.err, HasSubstr("reading \"pages/index.html\""));
}

TEST_F(UserFilesTest, SwatchesThatNameTheRepositoryWaitForARemote) {
  repo.WriteFile(".vestak.yml",
                 "license: MIT\n"
                 "swatches:\n"
                 "  - path: SECURITY.md\n"
                 "    alteration: first-fit\n"
                 "  - path: .github/ISSUE_TEMPLATE/config.yml\n"
                 "    alteration: always\n"
                 "  - path: SUPPORT.md\n"
                 "    alteration: first-fit\n");
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
  // The address of the repository comes from the remote. Without "origin" there is nothing to fill
  // the links in SECURITY.md and config.yml with.
  ASSERT_EQ(testsupport::RunGit(repo.path(), {"remote", "remove", "origin"}).status, 0);

  // Both commands give the same row, since waiting is not a write and needs no "would" form in the
  // preview.
  for (const char* command : {"baste", "alter"}) {
    RunOutput r = vestak({command});
    ASSERT_EQ(r.status, 0) << command << r.err;
    EXPECT_EQ(PlainRowOf(r.out, "SECURITY.md"), "skipped: SECURITY.md (waits for a remote)") << command;
    EXPECT_EQ(PlainRowOf(r.out, ".github/ISSUE_TEMPLATE/config.yml"),
              "skipped: .github/ISSUE_TEMPLATE/config.yml (waits for a remote)")
        << command;
  }
  // The `alter` of the loop has run by now, so a file with unfilled placeholders would be on disk.
  EXPECT_FALSE(repo.Exists("SECURITY.md"));
  EXPECT_FALSE(repo.Exists(".github/ISSUE_TEMPLATE/config.yml"));
  EXPECT_TRUE(repo.Exists("SUPPORT.md")) << "a swatch without such a placeholder is written";

  ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", server.remote_url()));
  // Since the waiting run wrote nothing, the first-fit entry still finds its place free and is
  // copied now. An incomplete file left behind earlier would have been skipped as existing.
  RunOutput later = vestak({"alter"});
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(PlainRowOf(later.out, "SECURITY.md"), "copied: SECURITY.md");
  EXPECT_THAT(repo.ReadFile("SECURITY.md"), HasSubstr("https://" + server.host() + "/octo/hello/security/advisories/new"));
  EXPECT_THAT(repo.ReadFile(".github/ISSUE_TEMPLATE/config.yml"),
              HasSubstr("\"https://" + server.host() + "/octo/hello/blob/HEAD/SUPPORT.md\""));
  // Joining the two files lets one check look for the start of any placeholder in both.
  EXPECT_THAT(repo.ReadFile("SECURITY.md") + repo.ReadFile(".github/ISSUE_TEMPLATE/config.yml"),
              Not(HasSubstr("{{")));
}

// `alter` with the publication of `path` held back (strace delays every
// look at its name, and longer the link or rename onto it), while
// `meanwhile` runs as soon as the file's temporary exists: as when another
// program writes the file after vestak looked at it and before the last
// look.
class UserFilesRaceTest : public UserFilesTest {
 protected:
  // Starts a watcher thread, runs the binary under strace in this thread, and returns the result
  // once both have ended. `meanwhile` runs on the watcher thread, so it must not touch anything
  // the caller uses at the same time.
  RunOutput alterWhile(const std::string& path, const std::function<void()>& meanwhile) {
    // ".github/workflows/vestak-wiki.yml" gives the directory `.github/workflows` and the name
    // `vestak-wiki.yml`. "LICENSE" has no slash, so the directory is the clone itself and the name
    // is the whole path.
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? repo.path() : repo.Join(path.substr(0, slash));
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Ends the watcher when no temporary file ever appears, for example because the run failed
    // early. Without it the join below would wait forever.
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      while (!done) {
        // The temporary lies beside its destination and starts with the same name, as in
        // `LICENSE.tmp-` and a suffix. Its presence means that the new contents are being prepared
        // but are not yet published.
        if (!testsupport::EntriesWithPrefix(dir, name + ".tmp-").empty()) {
          meanwhile();
          // Leaving after the first match means that the file is written once at most, even if the
          // temporary stays visible for a while.
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // The delays are in microseconds: 0.7 s before a link or rename and 0.2 s before a look at the
    // name, against a poll every millisecond. `-P` limits them to calls on this name, and `-b
    // execve` lets go of child processes when they start another program, so those are not slowed.
    // strace passes on the exit status of the program, so `status` can be checked as usual.
    RunOutput r = testsupport::RunCommand(
        {"strace", "-f", "-qq", "-o", "/dev/null", "-b", "execve", "-P", name, "-e",
         "trace=linkat,renameat,renameat2,newfstatat", "-e", "inject=linkat,renameat,renameat2:delay_enter=700000", "-e",
         "inject=newfstatat:delay_enter=200000", testsupport::VestakBinary(), "--format", "plain", "alter"},
        testsupport::StandinUserEnv(server, home), repo.path());
    // The flag must be set before the join. The join must come before the return, because the
    // watcher holds references to local variables of this function.
    done = true;
    watcher.join();
    return r;
  }
};

// Keeps the run from rewriting `.vestak.yml`, so the race concerns only the file under test. The
// text opens the `swatches:` list and ends with a full entry, so a case can append more entries
// but must not repeat the key.
constexpr const char* kNever = "swatches:\n  - path: .vestak.yml\n    alteration: never\n";

// A new file is linked into place: one that appears meanwhile is the
// user's, stays as it is and ends the run naming it.
TEST_F(UserFilesRaceTest, ANewFileNeverReplacesOneThatAppearedMeanwhile) {
  testsupport::TrustingGit trust(server.ca_file());
  testsupport::ScopedEnv env;
  env.Set("PATH", trust.Path().c_str());
  const std::string wiki = "license: MIT\nrepository:\n  has_wiki: true\n";
  // The destinations are a licence, a root swatch, a wiki page and three workflows, so the rule is
  // tried on files that different settings bring about. None of them may exist before the run.
  struct Case {
    const char* path;
    std::string config;
  } cases[] = {
      {"LICENSE", "license: MIT\n" + std::string(kNever)},
      {"SECURITY.md", "license: MIT\n" + std::string(kNever) + "  - path: SECURITY.md\n    alteration: first-fit\n"},
      {"wiki/Home.md", wiki + kNever + "  - path: wiki/Home.md\n    alteration: first-fit\n"},
      {".github/workflows/vestak-wiki.yml", wiki + kNever},
      {".github/workflows/vestak-pages.yml", "license: MIT\npages:\n  enabled: true\n" + std::string(kNever)},
      {".github/workflows/vestak-social.yml", "license: MIT\nsocial:\n  enabled: true\n" + std::string(kNever)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Removes what the previous case left untracked, ignored files included. A file still at the
    // destination would turn the case into one about an existing file. It has to come before the
    // configuration is written, or a new `.vestak.yml` would be removed as well.
    ASSERT_EQ(testsupport::RunGit(repo.path(), {"clean", "-fdxq"}).status, 0);
    repo.WriteFile(".vestak.yml", c.config);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), std::string("configure ") + c.path));
    // The file appears after vestak found the name free and before the link. link() refuses an
    // existing name, where a plain rename would have replaced the user's file silently.
    RunOutput r = alterWhile(c.path, [&] { repo.WriteFile(c.path, "mine\n"); });
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr("\"" + std::string(c.path) + "\": another file appeared there meanwhile"));
    // Holds only if the publication failed without touching the file that got there first.
    EXPECT_EQ(repo.ReadFile(c.path), "mine\n");
    EXPECT_THAT(r.out, Not(HasSubstr(std::string(c.path) + ": copied")));
    // `--untracked-files=all` lists each file inside new directories. Without it a new `wiki/`
    // would show as one line, and a temporary left in it would go unnoticed.
    EXPECT_THAT(testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all"}).out,
                Not(HasSubstr(".tmp-")));
  }
}

// A file that is read, kept and replaced is replaced only while it is the
// file that was read: one edited meanwhile keeps the new bytes.
TEST_F(UserFilesRaceTest, AFileEditedAfterItWasReadIsNotReplaced) {
  // Here the file exists and is committed before the run, so it is replaced and not newly linked
  // into place. One case replaces a whole swatch, the other starts from a page of the user's own
  // with an empty pair of navigation markers.
  struct Case {
    const char* path;
    std::string config;
    std::string mine;
  } cases[] = {
      {"SECURITY.md", kAlwaysConfig, "# Security\n\nMail me.\n"},
      {"pages/index.html", "license: MIT\npages:\n  enabled: true\n" + std::string(kNever),
       "<html><body><ul>\n<!-- vestak:navigation:start -->\n<!-- vestak:navigation:end -->\n</ul></body></html>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(testsupport::RunGit(repo.path(), {"clean", "-fdxq"}).status, 0);
    repo.WriteFile(".vestak.yml", c.config);
    repo.WriteFile(c.path, c.mine);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), std::string("configure ") + c.path));
    // The temporary exists only after the old contents were read, so this edit makes the file
    // differ from what the replacement was based on.
    RunOutput r = alterWhile(c.path, [&] { repo.WriteFile(c.path, "edited by hand\n"); });
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr(std::string(c.path) + "\""));
    // This wording differs from the "another file appeared" message for new files, so the user
    // learns that an existing file changed and was kept.
    EXPECT_THAT(r.err, HasSubstr("changed meanwhile and was left as it is"));
    // The bytes must be those of the edit: neither the committed text nor the contents vestak had
    // prepared.
    EXPECT_EQ(repo.ReadFile(c.path), "edited by hand\n");
  }
}

}  // namespace
}  // namespace vestak
