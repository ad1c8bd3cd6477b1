/*
 * Runs publications and removals on real directories: the project is dir_, opened as root_, and
 * outside_ holds files that must stay as they are. Callbacks and options are the way in between
 * two steps: they look at the disk, change it as another process might, or return an error. The
 * tests then compare the result's fields, the message and the files, and Temporaries finds what
 * was left behind.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_test_fixture.hpp"
#include "internal/platform/random.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::files {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// A typed failure, to see that the cause stays matchable through the wraps.
class InjectedError : public ErrorNode {
 public:
  // The fixed text that follows a step's own words in the expected messages.
  std::string Message() const override { return "injected"; }
};

class PublishFileTest : public RootedDirTest {
 protected:
  // Every name below the project whose name holds ".tmp-".
  std::vector<std::string> Temporaries(const std::string& rel = ".") const {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir_.Join(rel).c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string child = rel == "." ? name : rel + "/" + name;
      if (name.find(".tmp-") != std::string::npos) out.push_back(child);
      if (e->d_type == DT_DIR) {
        for (auto& s : Temporaries(child)) out.push_back(s);
      }
    }
    ::closedir(d);
    return out;
  }
};

TEST_F(PublishFileTest, CreatesAMissingDestinationWith0644AndItsParentsWith0755) {
  // The last argument is createOnly; false replaces what is there.
  publication w = publishFile(root_, "just/sub/vestak.just", "# Managed by Vestak: just/sub/vestak.just\n", false);
  ASSERT_FALSE(w.err) << w.err.Message();
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(dir_.ReadFile("just/sub/vestak.just"), "# Managed by Vestak: just/sub/vestak.just\n");
  EXPECT_EQ(Mode("just/sub/vestak.just"), 0644u);
  EXPECT_EQ(Mode("just"), 0755u);
  EXPECT_EQ(Mode("just/sub"), 0755u);
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(PublishFileTest, ReplacingKeepsTheExistingPermissionBits) {
  dir_.WriteFile("tool.sh", "old\n");
  ASSERT_EQ(::chmod(dir_.Join("tool.sh").c_str(), 0755), 0);
  publication w = publishFile(root_, "tool.sh", "new\n", false);
  ASSERT_FALSE(w.err) << w.err.Message();
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(dir_.ReadFile("tool.sh"), "new\n");
  EXPECT_EQ(Mode("tool.sh"), 0755u);
}

TEST_F(PublishFileTest, ALinkAtTheDestinationIsReplacedAndItsTargetLeftAlone) {
  outside_.WriteFile("target", "outside\n");
  // 0700 differs from the 0644 of a new file, so the mode check below would show it if the link
  // had been followed.
  ASSERT_EQ(::chmod(outside_.Join("target").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(outside_.Join("target").c_str(), dir_.Join("flake.nix").c_str()), 0);
  publication w = publishFile(root_, "flake.nix", "inside\n", false);
  ASSERT_FALSE(w.err) << w.err.Message();
  EXPECT_FALSE(IsLink("flake.nix"));
  EXPECT_EQ(dir_.ReadFile("flake.nix"), "inside\n");
  EXPECT_EQ(Mode("flake.nix"), 0644u);
  EXPECT_EQ(outside_.ReadFile("target"), "outside\n");
}

// Both names are hard links to one inode. Writing in place would change the two of them; a rename
// moves one name to a new inode.
TEST_F(PublishFileTest, ReplacingAFileWithSeveralNamesLeavesTheOtherNameAlone) {
  outside_.WriteFile("shared", "shared\n");
  ASSERT_EQ(::link(outside_.Join("shared").c_str(), dir_.Join("shared").c_str()), 0);
  publication w = publishFile(root_, "shared", "mine\n", false);
  ASSERT_FALSE(w.err) << w.err.Message();
  EXPECT_EQ(dir_.ReadFile("shared"), "mine\n");
  EXPECT_EQ(outside_.ReadFile("shared"), "shared\n");
}

TEST_F(PublishFileTest, EmptyContentWritesAnEmptyFile) {
  publication w = publishFile(root_, "empty", "", false);
  ASSERT_FALSE(w.err) << w.err.Message();
  EXPECT_TRUE(dir_.Exists("empty"));
  EXPECT_EQ(dir_.ReadFile("empty"), "");
}

TEST_F(PublishFileTest, RefusesWhatIsNotAFileOrLinkBeforeAnyTemporaryFile) {
  ASSERT_EQ(::mkdir(dir_.Join("dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir_.Join("pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {"dir", "managed destination \"dir\" is a directory"},
      {"pipe", "managed destination \"pipe\" is not a regular file or symlink"},
  };
  for (const Case& c : cases) {
    bool created = false;
    publishHooks hooks;
    // beforeTempCreate runs after the destination's kind is checked, so a flag that stays false
    // proves that the refusal came first.
    hooks.beforeTempCreate = [&](std::string_view) {
      created = true;
      return Error();
    };
    publication w = publishFile(root_, c.path, "x", false, hooks);
    EXPECT_EQ(w.err.Message(), c.message);
    EXPECT_FALSE(w.changed);
    EXPECT_FALSE(created) << c.path;
  }
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(PublishFileTest, RefusesADestinationBelowALink) {
  ASSERT_EQ(::symlink(outside_.path().c_str(), dir_.Join("nix").c_str()), 0);
  publication w = publishFile(root_, "nix/hooks.nix", "x", false);
  EXPECT_EQ(w.err.Message(), "managed destination parent \"nix\" is a symlink");
  EXPECT_FALSE(outside_.Exists("hooks.nix"));
}

TEST_F(PublishFileTest, TheTemporaryFileIsAnExclusiveSiblingWith0600) {
  std::vector<std::string> seen;
  mode_t mode = 0;
  publishHooks hooks;
  // When this callback runs the temporary exists, still empty and with the mode it was created
  // with, before the chmod step.
  hooks.beforeTempWrite = [&](std::string_view path) {
    EXPECT_EQ(path, "nix/hooks.nix");
    seen = Temporaries();
    // The guard keeps seen[0] from being read when nothing was found; the size is asserted after
    // the call.
    if (!seen.empty()) mode = Mode(seen[0]);
    return Error();
  };
  publication w = publishFile(root_, "nix/hooks.nix", "x", false, hooks);
  ASSERT_FALSE(w.err) << w.err.Message();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_THAT(seen[0], MatchesRegex("nix/hooks\\.nix\\.tmp-[A-Z2-7]{26}"));
  EXPECT_EQ(mode, 0600u);
}

TEST_F(PublishFileTest, CreateOnlyLeavesAFileThatAppearedMeanwhile) {
  publishHooks hooks;
  // Runs after the last checks and just before the link, so the file appears at a moment when the
  // link itself must notice it.
  hooks.beforeRename = [&](std::string_view) {
    dir_.WriteFile("justfile", "theirs\n");
    return Error();
  };
  publication w = publishFile(root_, "justfile", "ours\n", true, hooks);
  EXPECT_FALSE(w.err) << w.err.Message();
  EXPECT_FALSE(w.changed);
  EXPECT_EQ(dir_.ReadFile("justfile"), "theirs\n");
  EXPECT_TRUE(Temporaries().empty());
}

// The link is there from the start. destinationMode accepts it with 0644, so the publication goes
// on to the hard link, which fails because the name is taken and does not follow it.
TEST_F(PublishFileTest, CreateOnlyNeverReplacesALink) {
  outside_.WriteFile("target", "outside\n");
  ASSERT_EQ(::symlink(outside_.Join("target").c_str(), dir_.Join(".mcp.json").c_str()), 0);
  publication w = publishFile(root_, ".mcp.json", "{}\n", true);
  EXPECT_FALSE(w.err) << w.err.Message();
  EXPECT_FALSE(w.changed);
  EXPECT_TRUE(IsLink(".mcp.json"));
  EXPECT_EQ(outside_.ReadFile("target"), "outside\n");
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(PublishFileTest, CreateOnlyCreatesAMissingFileWith0644) {
  publication w = publishFile(root_, ".codex/config.toml", "x = 1\n", true);
  ASSERT_FALSE(w.err) << w.err.Message();
  EXPECT_TRUE(w.changed);
  EXPECT_EQ(dir_.ReadFile(".codex/config.toml"), "x = 1\n");
  EXPECT_EQ(Mode(".codex/config.toml"), 0644u);
  EXPECT_TRUE(Temporaries().empty());
}

// A failure at each step leaves the old file or the whole new one, and no
// temporary file behind.
TEST_F(PublishFileTest, AFailingCallbackFailsItsStepAndLeavesNoTemporaryFile) {
  using Field = publishHook publishHooks::*;
  // `hook` is a pointer to member, so one loop can set a different callback in each round.
  // beforeRemove is not in the table, because a replacing publication does not call it.
  struct Case {
    const char* name;
    Field hook;
    std::string prefix;
    bool changed;  // the new file is in place
  } cases[] = {
      {"beforeTempCreate", &publishHooks::beforeTempCreate, "creating temporary managed file for \"a/f\": ", false},
      {"beforeTempWrite", &publishHooks::beforeTempWrite, "writing temporary managed file for \"a/f\": ", false},
      {"beforeTempChmod", &publishHooks::beforeTempChmod,
       "setting temporary managed file permissions for \"a/f\": ", false},
      {"beforeTempSync", &publishHooks::beforeTempSync, "syncing temporary managed file for \"a/f\": ", false},
      {"beforeTempClose", &publishHooks::beforeTempClose, "closing temporary managed file for \"a/f\": ", false},
      {"beforeRename", &publishHooks::beforeRename, "replacing managed destination \"a/f\": ", false},
      {"beforeDirectorySync", &publishHooks::beforeDirectorySync,
       "syncing directory for managed destination \"a/f\": ", true},
  };
  // Seven callbacks in two ways make 14 runs. beforeRename expects "replacing" in both, since that
  // callback runs before the code splits into rename and link.
  for (bool createOnly : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (createOnly ? " create-only" : " replace"));
      ::unlink(dir_.Join("a/f").c_str());
      // The unlink above clears what the round before left. Replacing starts with an old file and
      // create-only with none, so each can show that the destination was not touched.
      if (!createOnly) dir_.WriteFile("a/f", "old\n");
      Error injected = Error::Make<InjectedError>();
      publishHooks hooks;
      hooks.*(c.hook) = [&](std::string_view path) {
        EXPECT_EQ(path, "a/f");
        return injected;
      };
      publication w = publishFile(root_, "a/f", "new\n", createOnly, hooks);
      EXPECT_EQ(w.err.Message(), c.prefix + "injected");
      // The message alone would not show that the typed cause can still be found below the added
      // words.
      EXPECT_TRUE(w.err.Is<InjectedError>());
      EXPECT_EQ(w.changed, c.changed);
      // The directory flush comes after the rename or link, so its failure is the one that leaves
      // the new content in place.
      if (c.changed) {
        EXPECT_EQ(dir_.ReadFile("a/f"), "new\n");
      } else if (createOnly) {
        EXPECT_FALSE(dir_.Exists("a/f"));
      } else {
        EXPECT_EQ(dir_.ReadFile("a/f"), "old\n");
      }
      EXPECT_TRUE(Temporaries().empty());
    }
  }
}

TEST_F(PublishFileTest, TheCallbacksRunInTheirOrder) {
  std::vector<std::string> order;
  auto note = [&](std::string name) {
    // `name` is copied because it is a parameter of `note` and gone once that returns; `order`
    // outlives the callbacks and is shared.
    return [&order, name](std::string_view) {
      order.push_back(name);
      return Error();
    };
  };
  // Filled by position, so the names must follow the declaration order of the fields in
  // publishHooks.
  publishHooks hooks{note("create"), note("write"),  note("chmod"),  note("sync"),
                          note("close"),  note("rename"), note("remove"), note("dirsync")};
  ASSERT_FALSE(publishFile(root_, "f", "x", false, hooks).err);
  // No "remove" here: the rename used up the temporary name, so there is nothing to delete.
  EXPECT_EQ(order, (std::vector<std::string>{"create", "write", "chmod", "sync", "close", "rename", "dirsync"}));
  order.clear();
  ASSERT_FALSE(removeFile(root_, "f", hooks).err);
  // Removal needs no temporary, so two of the eight callbacks run.
  EXPECT_EQ(order, (std::vector<std::string>{"remove", "dirsync"}));
}

TEST_F(PublishFileTest, AFailedCleanUpIsJoinedToTheError) {
  // Put a non-empty directory where the temporary file was: the rename
  // fails, and so does the removal of the temporary name.
  std::string tmp;
  publishHooks hooks;
  hooks.beforeRename = [&](std::string_view) {
    auto names = Temporaries();
    EXPECT_EQ(names.size(), 1u);
    if (names.empty()) return Error();
    tmp = names[0];
    ::unlink(dir_.Join(tmp).c_str());
    // The file is replaced by a directory of the same name with something in it. A directory
    // cannot be renamed over the regular file "f", nor removed as a file.
    dir_.WriteFile(tmp + "/keep", "x");
    return Error();
  };
  dir_.WriteFile("f", "old\n");
  publication w = publishFile(root_, "f", "new\n", false, hooks);
  ASSERT_TRUE(w.err);
  EXPECT_FALSE(w.changed);
  std::string msg = w.err.Message();
  // rfind with position 0 can match at the start alone, so this tests for a prefix.
  EXPECT_EQ(msg.rfind("replacing managed destination \"f\": ", 0), 0u) << msg;
  EXPECT_THAT(msg, HasSubstr("\nremoving temporary managed file for \"f\": "));
  // The rename and the removal. The temporary was closed before the rename, so no close error adds
  // a third.
  EXPECT_EQ(w.err.Causes().size(), 2u);
  EXPECT_EQ(dir_.ReadFile("f"), "old\n");
}

// Removing a link takes away the name in the project and leaves what it points to.
TEST_F(PublishFileTest, RemovesAFileOrALinkButNotItsTarget) {
  outside_.WriteFile("target", "outside\n");
  ASSERT_EQ(::symlink(outside_.Join("target").c_str(), dir_.Join("link").c_str()), 0);
  dir_.WriteFile("just/old.just", "x");
  for (const char* path : {"link", "just/old.just"}) {
    publication r = removeFile(root_, path);
    EXPECT_FALSE(r.err) << r.err.Message();
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(dir_.Exists(path));
  }
  EXPECT_EQ(outside_.ReadFile("target"), "outside\n");
}

TEST_F(PublishFileTest, RemovalFailures) {
  publication missing = removeFile(root_, "gone");
  EXPECT_THAT(missing.err.Message(), ::testing::StartsWith("removing managed destination \"gone\": "));
  // The system's cause has to stay recognisable below the added words.
  EXPECT_TRUE(platform::IsNotExist(missing.err));
  EXPECT_FALSE(missing.changed);

  dir_.WriteFile("f", "x");
  publishHooks hooks;
  // A failing callback stops the step before anything is removed, yet the message reads like a
  // failed removal.
  hooks.beforeRemove = [](std::string_view) { return Error::New("no"); };
  publication refused = removeFile(root_, "f", hooks);
  EXPECT_EQ(refused.err.Message(), "removing managed destination \"f\": no");
  EXPECT_TRUE(dir_.Exists("f"));

  // Cleared first, so that beforeRemove no longer stops the removal and the later callback is
  // reached.
  hooks = {};
  hooks.beforeDirectorySync = [](std::string_view) { return Error::New("no"); };
  publication late = removeFile(root_, "f", hooks);
  EXPECT_EQ(late.err.Message(), "syncing directory for managed destination \"f\": no");
  // The file is gone by the time the flush fails, so the result holds a change and an error
  // together.
  EXPECT_TRUE(late.changed);
  EXPECT_FALSE(dir_.Exists("f"));
}

TEST_F(PublishFileTest, SyncOpensTheParentDirectory) {
  // The parent of a top-level name is "."; the file itself need not exist, as just the directory
  // is opened.
  EXPECT_FALSE(syncParentDirectory(root_, "top-level-file"));
  Error missing = syncParentDirectory(root_, "missing/file");
  EXPECT_THAT(missing.Message(), ::testing::StartsWith("opening directory for managed destination \"missing/file\": "));
}

TEST_F(PublishFileTest, DestinationModes) {
  dir_.WriteFile("exec", "x");
  ASSERT_EQ(::chmod(dir_.Join("exec").c_str(), 0750), 0);
  ASSERT_EQ(::symlink("exec", dir_.Join("link").c_str()), 0);
  // value_or(0) turns an error into mode 0, which fails the comparison.
  EXPECT_EQ(destinationMode(root_, "missing").value_or(0), 0644u);
  EXPECT_EQ(destinationMode(root_, "exec").value_or(0), 0750u);
  // The link leads to "exec" with 0750, so 0644 shows that its target was not looked at.
  EXPECT_EQ(destinationMode(root_, "link").value_or(0), 0644u);
}

// Words that differ from kDestinationWords, so a message shows whose words were used. The two
// flags keep their default of true.
constexpr publishWords kTestWords{"temporary test file", "test destination", "test destination parent"};

TEST_F(PublishFileTest, RemovesOnlyTheDestinationsOwnLeftoverTemporaries) {
  // The 26 letters are all in the base-32 alphabet, so this is a full match for "hooks.nix".
  const std::string stale = "hooks.nix.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  dir_.WriteFile("nix/" + stale, "half");
  // Names a user could hold: another destination's temporary, a wrong
  // length, letters outside the alphabet, a directory and a link of the
  // exact scheme.
  const std::vector<std::string> kept = {"other.nix.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", "hooks.nix.tmp-ABCDEFGHIJKLMNOPQRSTUVWXY",
                                         "hooks.nix.tmp-abcdefghijklmnopqrstuvwxyz", "hooks.nix.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ1",
                                         "hooks.nix.tmp-ABCDEFGHIJKLMNOPQRSTUVWX01", "xhooks.nix.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
  for (const std::string& k : kept) dir_.WriteFile("nix/" + k, "mine");
  // This directory and the link below match by name, so the check for a regular file is what
  // spares them.
  dir_.WriteFile("nix/hooks.nix.tmp-BBBBBBBBBBBBBBBBBBBBBBBBBB/keep", "mine");
  Symlink("target", "nix/hooks.nix.tmp-CCCCCCCCCCCCCCCCCCCCCCCCCC");

  publication w = publishFile(root_, "nix/hooks.nix", "new\n", false);
  ASSERT_FALSE(w.err) << w.err.Message();
  EXPECT_FALSE(dir_.Exists("nix/" + stale));
  for (const std::string& k : kept) EXPECT_EQ(dir_.ReadFile("nix/" + k), "mine") << k;
  EXPECT_EQ(dir_.ReadFile("nix/hooks.nix.tmp-BBBBBBBBBBBBBBBBBBBBBBBBBB/keep"), "mine");
  EXPECT_TRUE(IsLink("nix/hooks.nix.tmp-CCCCCCCCCCCCCCCCCCCCCCCCCC"));
}

TEST_F(PublishFileTest, TemporaryNamesFollowOneScheme) {
  auto name = temporaryName("README.md");
  ASSERT_TRUE(name.ok());
  EXPECT_THAT(*name, MatchesRegex("README\\.md\\.tmp-[A-Z2-7]{26}"));
  EXPECT_TRUE(isTemporaryOf(*name, "README.md"));
  EXPECT_TRUE(isTemporaryName(*name));
  // One character shorter: the expected length is 8 + 5 + 26 = 39, while the entry has 40.
  EXPECT_FALSE(isTemporaryOf(*name, "EADME.md"));
  // Nothing stands before the infix, so there is no destination it could belong to.
  EXPECT_FALSE(isTemporaryName(".tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  // A path is refused even though its last component would match; callers pass one component.
  EXPECT_FALSE(isTemporaryName("a/b.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  EXPECT_FALSE(isTemporaryName("README.md"));
}

TEST_F(PublishFileTest, AGivenModeIsSetAndAReplacedFileKeepsItsOwn) {
  dir_.WriteFile("README.md", "old\n");
  ASSERT_EQ(::chmod(dir_.Join("README.md").c_str(), 0600), 0);
  // The empty options leave the mode unset, so the 0600 of the old file is carried over.
  publication kept = publish(root_, "README.md", "new\n", {}, kTestWords);
  ASSERT_FALSE(kept.err) << kept.err.Message();
  EXPECT_EQ(Mode("README.md"), 0600u);

  publishOptions given;
  // Neither the 0644 default nor a bit of an old file, so 0640 can come from the option alone.
  given.mode = 0640;
  publication set = publish(root_, "card.svg", "<svg/>", given, kTestWords);
  ASSERT_FALSE(set.err) << set.err.Message();
  EXPECT_EQ(Mode("card.svg"), 0640u);
}

TEST_F(PublishFileTest, CreateOnlyReportsAnEntryThatAppeared) {
  publishHooks hooks;
  hooks.beforeRename = [&](std::string_view) {
    dir_.WriteFile("f", "theirs\n");
    return Error();
  };
  publishOptions options;
  options.createOnly = true;
  publication p = publish(root_, "f", "ours\n", options, kTestWords, hooks);
  EXPECT_FALSE(p.err) << p.err.Message();
  EXPECT_FALSE(p.changed);
  // Without this flag a caller could not tell this outcome from a publication that did nothing, as
  // there is no change and no error.
  EXPECT_TRUE(p.appeared);
  EXPECT_EQ(dir_.ReadFile("f"), "theirs\n");
  EXPECT_TRUE(Temporaries().empty());
}

// The parent directory swapped for another one between the inspection and
// the rename: nothing lands in the new one, and the old one's file stays.
TEST_F(PublishFileTest, AParentDirectorySwappedMeanwhileStopsThePublication) {
  dir_.WriteFile("wiki/Home.md", "old\n");
  for (bool createOnly : {false, true}) {
    SCOPED_TRACE(createOnly);
    publishOptions options;
    options.createOnly = createOnly;
    // The writer's own last look is where the swap happens here.
    options.recheck = [&](const platform::RootFS&, std::string_view) {
      // The temporary is complete by now and moves along with the directory. The check that
      // follows finds another inode at "wiki" and stops before the rename or link.
      EXPECT_EQ(::rename(dir_.Join("wiki").c_str(), dir_.Join("moved").c_str()), 0);
      Mkdir("wiki");
      return Error();
    };
    publication p = publish(root_, "wiki/Home.md", "new\n", options, kTestWords);
    EXPECT_EQ(p.err.Message(), "test destination parent changed");
    EXPECT_FALSE(p.changed);
    EXPECT_EQ(dir_.ReadFile("moved/Home.md"), "old\n");
    EXPECT_FALSE(dir_.Exists("wiki/Home.md"));
    // The temporary was in the moved directory; the open handle still reaches it there, so it is
    // removed.
    EXPECT_TRUE(Temporaries().empty());
    // Puts the first layout back, so the create-only round starts from the same tree.
    std::filesystem::remove_all(dir_.Join("wiki"));
    std::filesystem::rename(dir_.Join("moved"), dir_.Join("wiki"));
  }
}

TEST_F(PublishFileTest, ARecheckSeesTheDirectoryAndNameAndCanStopThePublication) {
  dir_.WriteFile("a/f", "old\n");
  publishOptions options;
  options.recheck = [&](const platform::RootFS& dir, std::string_view name) -> Error {
    EXPECT_EQ(name, "f");
    auto info = dir.Lstat(name);
    EXPECT_TRUE(info.ok() && info->IsRegular());
    // Comes back without a step's words, unlike a failing callback from publishHooks.
    return Error::Make<InjectedError>();
  };
  publication p = publish(root_, "a/f", "new\n", options, kTestWords);
  EXPECT_TRUE(p.err.Is<InjectedError>());
  EXPECT_EQ(p.err.Message(), "injected");
  EXPECT_EQ(dir_.ReadFile("a/f"), "old\n");
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(PublishFileTest, MessagesWithoutThePath) {
  constexpr publishWords kBare{"temporary config", "config", "config parent", /*namesPath=*/false};
  Mkdir(".vestak.yml");
  dir_.WriteFile(".vestak.yml/keep", "x");
  publishOptions options;
  // With a mode given, destinationMode is not asked and does not refuse the directory, so the
  // failure comes from the rename, whose words are tested here.
  options.mode = 0644;
  publication p = publish(root_, ".vestak.yml", "x\n", options, kBare);
  EXPECT_THAT(p.err.Message(), ::testing::StartsWith("replacing config: "));
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(PublishFileTest, LeftoversBesideAnUnchangedDestinationGoAndUnsafeParentsAreLeftAlone) {
  dir_.WriteFile(".github/dependabot.yml", "mine\n");
  dir_.WriteFile(".github/dependabot.yml.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", "mine\n");
  // The destination keeps its content: this clean-up is for a writer with nothing to write.
  EXPECT_FALSE(removeLeftoversBeside(root_, ".github/dependabot.yml"));
  EXPECT_FALSE(dir_.Exists(".github/dependabot.yml.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  EXPECT_EQ(dir_.ReadFile(".github/dependabot.yml"), "mine\n");

  // A missing parent is success, as it cannot hold a leftover.
  EXPECT_FALSE(removeLeftoversBeside(root_, "missing/file"));
  outside_.WriteFile("file.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", "outside");
  Symlink(outside_.path(), "linked");
  // The name behind the link is a full match for "file", so it survives because the parent is a
  // link.
  EXPECT_FALSE(removeLeftoversBeside(root_, "linked/file"));
  EXPECT_EQ(outside_.ReadFile("file.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "outside");
}

}  // namespace
}  // namespace vestak::files
