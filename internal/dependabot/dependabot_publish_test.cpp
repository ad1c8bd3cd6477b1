/*
 * Runs the Dependabot plan, its publication and the tracked creation of `.github` against real
 * temporary directories and checks the files, modes and conflict reasons that result. The usual
 * path is to take a plan with prepare(), disturb the disk directly or from a hook, then call
 * publish() with the plan already taken. That order matters: the plan carries the snapshot that
 * the publication compares with the disk. Directory listings are compared whole, so a leftover
 * temporary or private name fails the test.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/dependabot/dependabot_publish.hpp"
#include "internal/files/rooted_test_fixture.hpp"

namespace vestak::dependabot {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A file that starts with this line counts as owned, so tests prepend it to make a file
// replaceable and leave it out to make one foreign.
const std::string kMarker = "# Managed by Vestak: .github/dependabot.yml\n";

class DependabotPublishTest : public files::RootedDirTest {
 protected:
  // "always" makes the plan a requested one; with "never" or no entry at all the inspection would
  // not touch the disk.
  DependabotPublishTest() { cfg.Swatches = {config::SwatchEntry{".github/dependabot.yml", "always"}}; }

  // EXPECT_TRUE does not stop the test, so a failed plan comes back as null and callers assert on
  // the pointer before using it.
  std::shared_ptr<dependabotPlan> prepare(const dependabotInspectionHooks& hooks = {}) {
    auto plan = prepareDependabotExecutionWithHooks(&cfg, dir_.path(), hooks);
    EXPECT_TRUE(plan.ok()) << plan.error().Message();
    return plan.ok() ? *plan : nullptr;
  }
  // An error of another type yields a prefixed text that matches no expected reason, so the failed
  // comparison prints the real message.
  std::string conflictOf(const Error& err) {
    const auto* conflict = err.As<dependabotConflictError>();
    return conflict ? conflict->Reason() : "not a conflict: " + err.Message();
  }
  /// The names in `rel` ("." for the project), sorted.
  std::vector<std::string> Names(const std::string& rel) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.Join(rel).c_str());
    // A directory that cannot be opened gives the same empty list as one without entries.
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    // readdir gives no particular order; sorting lets ElementsAre compare the list exactly.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The null parent means no earlier writer of the run made `.github`, so one that is there but
  // not in the plan's snapshot counts as a conflict.
  files::publication publish(const dependabotPlan& plan, const files::publishHooks& hooks = {}) {
    return applyDependabotPlanWithParentAndHooks(dir_.path(), nullptr, plan, hooks);
  }

  // Read anew by each prepare(), so a change here affects only later plans.
  config::Config cfg;
};

TEST_F(DependabotPublishTest, NotRequestedOpensNothing) {
  cfg.Swatches = {config::SwatchEntry{".github/dependabot.yml", "never"}};
  // The directory does not exist, so an attempt to open the project root would fail; success shows
  // that nothing was opened.
  auto plan = prepareDependabotExecution(&cfg, dir_.Join("no-such-directory"));
  ASSERT_TRUE(plan.ok()) << plan.error().Message();
  EXPECT_EQ((*plan)->Outcome, dependabotOutcome::notRequested);
  cfg.Swatches.clear();
  ASSERT_TRUE(prepareDependabotExecution(&cfg, dir_.Join("no-such-directory")).ok());
}

TEST_F(DependabotPublishTest, ALinkedOrFileParentIsAConflictAndNothingBelowIsRead) {
  // The link's target holds an owned file, so following the link would find something to replace
  // instead of a conflict.
  outside_.WriteFile("dependabot.yml", kMarker);
  Symlink(outside_.path(), ".github");
  bool opened = false;
  dependabotInspectionHooks hooks;
  hooks.beforeOpen = [&](std::string_view) {
    opened = true;
    return Error();
  };
  auto linked = prepareDependabotExecutionWithHooks(&cfg, dir_.path(), hooks);
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(conflictOf(linked.error()), "Dependabot destination parent \".github\" is a symlink");
  EXPECT_FALSE(opened);
  // unlink removes the link itself and leaves the outside directory alone, freeing the name for a
  // plain file.
  ASSERT_EQ(::unlink(dir_.Join(".github").c_str()), 0);
  dir_.WriteFile(".github", "a file");
  auto file = prepareDependabotExecution(&cfg, dir_.path());
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(conflictOf(file.error()), "Dependabot destination parent \".github\" is not a directory");
}

TEST_F(DependabotPublishTest, AnAlternateFileKeepsTheDestinationUnread) {
  dir_.WriteFile(".github/dependabot.yaml", "version: 2\n");
  // The destination is itself owned and readable, so only the alternate name can cause the
  // refusal, and it must do so before the hook sees an open.
  dir_.WriteFile(".github/dependabot.yml", kMarker);
  bool opened = false;
  dependabotInspectionHooks hooks;
  hooks.beforeOpen = [&](std::string_view) {
    opened = true;
    return Error();
  };
  auto plan = prepareDependabotExecutionWithHooks(&cfg, dir_.path(), hooks);
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(conflictOf(plan.error()), "the alternate .github/dependabot.yaml entry exists");
  EXPECT_FALSE(opened);
}

TEST_F(DependabotPublishTest, TheDestinationIsReadUpToOneMebibyte) {
  std::string exact = kMarker;
  // Pads the marker to exactly 1048576 bytes, the largest size accepted; the one extra "#" written
  // below makes 1048577 and is refused.
  exact.resize(kDependabotMaxBytes, '#');
  dir_.WriteFile(".github/dependabot.yml", exact);
  auto whole = inspectDependabotEntry(root_, ".github/dependabot.yml", true);
  ASSERT_TRUE(whole.ok()) << whole.error().Message();
  EXPECT_EQ(whole->Content->size(), kDependabotMaxBytes);
  dir_.WriteFile(".github/dependabot.yml", exact + "#");
  auto over = inspectDependabotEntry(root_, ".github/dependabot.yml", true);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(conflictOf(over.error()), "the Dependabot destination exceeds 1048576 bytes");
  // A blocking open of a FIFO for reading waits for a writer, so this entry has to be classified
  // without reading it, and it is a result, not an error.
  ASSERT_EQ(::mkfifo(dir_.Join("fifo").c_str(), 0644), 0);
  auto fifo = inspectDependabotEntry(root_, "fifo", true);
  ASSERT_TRUE(fifo.ok());
  EXPECT_EQ(fifo->Kind, dependabotDestinationKind::other);
  EXPECT_FALSE(fifo->Content.has_value());
}

TEST_F(DependabotPublishTest, CreatesTheParentAndTheFileLeavingNoPrivateNames) {
  auto plan = prepare();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->Outcome, dependabotOutcome::create);
  files::publication done = publish(*plan);
  ASSERT_FALSE(done.err) << done.err.Message();
  EXPECT_TRUE(done.changed);
  EXPECT_EQ(dir_.ReadFile(".github/dependabot.yml"), plan->Output);
  EXPECT_THAT(plan->Output, StartsWith(kMarker + "version: 2\n"));
  EXPECT_EQ(Mode(".github/dependabot.yml"), 0644u);
  EXPECT_EQ(Mode(".github"), 0755u);
  EXPECT_THAT(Names("."), ::testing::ElementsAre(".github"));
  EXPECT_THAT(Names(".github"), ::testing::ElementsAre("dependabot.yml"));
  // The next run finds it current.
  auto again = prepare();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Outcome, dependabotOutcome::unchanged);
  // Publishing an unchanged plan is allowed and reports that nothing was written.
  EXPECT_FALSE(publish(*again).changed);
}

TEST_F(DependabotPublishTest, ReplacesAnOwnedFileKeepingItsMode) {
  dir_.WriteFile(".github/dependabot.yml", kMarker + "old\n");
  // 0640 differs from the 0644 a new file gets, so finding it afterwards proves the mode was
  // carried over from the replaced file.
  ASSERT_EQ(::chmod(dir_.Join(".github/dependabot.yml").c_str(), 0640), 0);
  cfg.Languages = config::LanguageSettings{};
  // Turning Go off must drop the gomod entry from the output, which ties the new bytes to the
  // configuration.
  cfg.Languages->Go = false;
  auto plan = prepare();
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->Outcome, dependabotOutcome::replace);
  files::publication done = publish(*plan);
  ASSERT_FALSE(done.err) << done.err.Message();
  EXPECT_EQ(dir_.ReadFile(".github/dependabot.yml"), plan->Output);
  EXPECT_THAT(plan->Output, ::testing::Not(HasSubstr("gomod")));
  EXPECT_EQ(Mode(".github/dependabot.yml"), 0640u);
  EXPECT_THAT(Names(".github"), ::testing::ElementsAre("dependabot.yml"));
}

TEST_F(DependabotPublishTest, AChangeAfterThePlanStopsThePublication) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string reason;
  };
  const std::string path = ".github/dependabot.yml";
  // The first case keeps the file and changes its bytes; the second keeps the bytes and changes
  // the file, so only the identity can tell. The third changes marker and bytes together and must
  // be reported as the marker.
  std::vector<Case> cases = {
      {"rewritten in place", [&] { dir_.WriteFile(path, kMarker + "edited\n"); },
       "the Dependabot destination bytes changed after inspection"},
      {"replaced by another file",
       [&] {
         dir_.WriteFile(".github/other", kMarker + "old\n");
         ASSERT_EQ(::rename(dir_.Join(".github/other").c_str(), dir_.Join(path).c_str()), 0);
       },
       "the Dependabot destination identity changed after inspection"},
      {"marker removed", [&] { dir_.WriteFile(path, "# mine\nold\n"); },
       "the Dependabot ownership marker changed after inspection"},
      {"alternate created", [&] { dir_.WriteFile(".github/dependabot.yaml", ""); },
       "the alternate .github/dependabot.yaml entry changed after inspection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(dir_.Join(".github/dependabot.yaml").c_str());
    // Puts back an owned, outdated file, so that each case starts from a replace plan whatever the
    // previous one left.
    dir_.WriteFile(path, kMarker + "old\n");
    cfg.Languages = config::LanguageSettings{};
    cfg.Languages->Go = true;
    auto plan = prepare();
    ASSERT_TRUE(plan);
    c.change();
    // Taken after the change, because the refused publication must leave the other writer's
    // version, not the planned one.
    const std::string before = dir_.ReadFile(path);
    files::publication done = publish(*plan);
    EXPECT_FALSE(done.changed);
    EXPECT_EQ(conflictOf(done.err), c.reason);
    EXPECT_EQ(dir_.ReadFile(path), before);
    for (const std::string& n : Names(".github")) EXPECT_THAT(n, ::testing::Not(HasSubstr(".tmp-")));
  }
}

TEST_F(DependabotPublishTest, ADestinationThatAppearsBeforeTheLinkIsKept) {
  Mkdir(".github");
  auto plan = prepare();
  ASSERT_TRUE(plan);
  files::publishHooks hooks;
  // The rival file is written when the publication is already under way. A hard link fails on an
  // existing name, where a rename would silently overwrite "theirs".
  hooks.beforeRename = [&](std::string_view) {
    dir_.WriteFile(".github/dependabot.yml", "theirs\n");
    return Error();
  };
  files::publication done = publish(*plan, hooks);
  EXPECT_FALSE(done.changed);
  EXPECT_EQ(conflictOf(done.err), "the destination appeared during protected creation");
  EXPECT_EQ(dir_.ReadFile(".github/dependabot.yml"), "theirs\n");
  EXPECT_THAT(Names(".github"), ::testing::ElementsAre("dependabot.yml"));
}

TEST_F(DependabotPublishTest, AFailingWriteStepLeavesNoTemporaryFile) {
  Mkdir(".github");
  auto plan = prepare();
  ASSERT_TRUE(plan);
  files::publishHooks hooks;
  // The returned error stands in for a failed sync; it has to come back wrapped with the
  // destination path, and the temporary file must be gone.
  hooks.beforeTempSync = [](std::string_view path) {
    EXPECT_EQ(path, ".github/dependabot.yml");
    return Error::New("disk gone");
  };
  files::publication done = publish(*plan, hooks);
  EXPECT_FALSE(done.changed);
  EXPECT_EQ(done.err.Message(), "syncing temporary Dependabot file for \".github/dependabot.yml\": disk gone");
  EXPECT_THAT(Names(".github"), IsEmpty());
}

TEST_F(DependabotPublishTest, ARivalGithubMadeDuringProtectedCreationIsKept) {
  auto plan = prepare();
  ASSERT_TRUE(plan);
  dependabotParentCreationHooks hooks;
  std::string privateSeen;
  // Runs while the new directory still has its private name and `.github` is absent; writing the
  // rival file creates `.github` along with it.
  hooks.beforePublish = [&](const platform::RootFS&, std::string_view privateName, std::string_view path) {
    privateSeen = std::string(privateName);
    EXPECT_EQ(path, ".github");
    EXPECT_TRUE(dir_.Exists(privateSeen));
    dir_.WriteFile(".github/theirs.yml", "rival\n");
    return Error();
  };
  auto tracker = newDependabotParentCreationWithHooks(hooks, *plan);
  ASSERT_TRUE(tracker);
  files::parentObserver observer = tracker->observer();
  Error err = files::rootedMkdirAll(root_, ".github/workflows", 0755, &observer);
  EXPECT_EQ(conflictOf(err), "the destination parent appeared during protected creation");
  EXPECT_THAT(privateSeen, StartsWith(".vestak-dependabot-parent-"));
  // The prefix has 26 characters and the suffix another 26, so the whole name is 52 long.
  EXPECT_EQ(privateSeen.size(), std::string(".vestak-dependabot-parent-").size() + 26);
  EXPECT_EQ(dir_.ReadFile(".github/theirs.yml"), "rival\n");
  EXPECT_THAT(Names("."), ::testing::ElementsAre(".github"));
  EXPECT_THAT(Names(".github"), ::testing::ElementsAre("theirs.yml"));
  // A directory that was not put in place by the tracker is never confirmed, so no later step can
  // take the rival's for its own.
  EXPECT_EQ(tracker->confirmedParent(), nullptr);
  // The publication of the file then refuses too and leaves it alone.
  files::publication done = publish(*plan);
  EXPECT_EQ(conflictOf(done.err), "the destination parent appeared after inspection");
  EXPECT_THAT(Names(".github"), ::testing::ElementsAre("theirs.yml"));
}

TEST_F(DependabotPublishTest, TheTrackerCreatesGithubOnceForEveryWriter) {
  auto plan = prepare();
  ASSERT_TRUE(plan);
  auto tracker = newDependabotParentCreation(*plan);
  ASSERT_TRUE(tracker);
  files::parentObserver observer = tracker->observer();
  ASSERT_FALSE(files::rootedMkdirAll(root_, ".github/workflows", 0755, &observer));
  ASSERT_NE(tracker->confirmedParent(), nullptr);
  // `.github` exists by now; the tracker must recognise it as the one it published instead of
  // refusing it as a rival.
  ASSERT_FALSE(files::rootedMkdirAll(root_, ".github/ISSUE_TEMPLATE", 0755, &observer));
  // The plan's snapshot still says there is no `.github`. Passing the confirmed parent is what
  // lets the publication accept the directory.
  files::publication done =
      applyDependabotPlanWithParentAndHooks(dir_.path(), tracker->confirmedParent(), *plan, {});
  ASSERT_FALSE(done.err) << done.err.Message();
  EXPECT_THAT(Names(".github"), ::testing::ElementsAre("ISSUE_TEMPLATE", "dependabot.yml", "workflows"));
  EXPECT_THAT(Names("."), ::testing::ElementsAre(".github"));
  EXPECT_FALSE(tracker->close());
  // Closing twice is allowed, and the second call reports no error.
  EXPECT_FALSE(tracker->close());
}

TEST_F(DependabotPublishTest, TheTrackerRefusesAGithubItDidNotPublish) {
  auto plan = prepare();
  ASSERT_TRUE(plan);
  {
    // Made by another process before the first writer needs it.
    auto tracker = newDependabotParentCreation(*plan);
    Mkdir(".github");
    files::parentObserver observer = tracker->observer();
    EXPECT_EQ(conflictOf(files::rootedMkdirAll(root_, ".github/workflows", 0755, &observer)),
              "the destination parent appeared before its tracked creation");
    // Restores the absence the plan recorded, so the same plan can serve the second tracker.
    ASSERT_EQ(::rmdir(dir_.Join(".github").c_str()), 0);
  }
  auto tracker = newDependabotParentCreation(*plan);
  files::parentObserver observer = tracker->observer();
  // Lets the tracker publish `.github` itself; from here on it expects to find that very
  // directory.
  ASSERT_FALSE(files::rootedMkdirAll(root_, ".github", 0755, &observer));
  // Removed after publication, then replaced by another directory.
  ASSERT_EQ(::rmdir(dir_.Join(".github").c_str()), 0);
  EXPECT_EQ(conflictOf(files::rootedMkdirAll(root_, ".github/workflows", 0755, &observer)),
            "the tracked destination parent disappeared after creation");
  // The name is back but the directory is another one, so a check by name alone would accept it.
  Mkdir(".github");
  EXPECT_EQ(conflictOf(files::rootedMkdirAll(root_, ".github/workflows", 0755, &observer)),
            "the tracked destination parent identity changed after creation");
}

TEST_F(DependabotPublishTest, NoTrackerUnlessTheFileIsCreatedWithoutGithub) {
  Mkdir(".github");
  auto withParent = prepare();
  ASSERT_TRUE(withParent);
  EXPECT_EQ(newDependabotParentCreation(*withParent), nullptr);
  dependabotPlan replace;
  // Replacing presupposes an existing file and so an existing `.github`, which leaves a tracker
  // nothing to create.
  replace.Outcome = dependabotOutcome::replace;
  EXPECT_EQ(newDependabotParentCreation(replace), nullptr);
}

}  // namespace
}  // namespace vestak::dependabot
