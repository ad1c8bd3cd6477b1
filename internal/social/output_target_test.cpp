/*
 * Exercises the output target on real directories: a project directory behind root_ and dir_, and
 * a second one, outside_, that lies beyond it. The tests open a target, write or plan cards
 * through it, then check the reported rows against the bytes, permission bits and inodes on disk.
 * Refusals are pinned by their message text, and a scan for temporary names shows that the write
 * cleaned up. Many tests build on earlier steps of their own body, so the order of statements
 * matters.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_test_fixture.hpp"
#include "internal/social/asset_result_testing.hpp"
#include "internal/social/output_target.hpp"

namespace vestak::social {
namespace {

using ::testing::HasSubstr;
using OutputTargetTest = files::RootedDirTest;

// Searches the whole tree below dir for names with the ".vestak-social-" prefix or those
// files::isTemporaryName accepts. A missing directory gives an empty list, since the recursive
// iterator would throw on it.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind(".vestak-social-", 0) == 0 || files::isTemporaryName(name)) out.push_back(name);
  }
  return out;
}

// Opens with the pages directory fixed to "pages". A failed open is recorded as a test failure and
// yields a default target with a null root, so the calling test carries on.
openedTarget open(const platform::RootFS& root, const std::string& out, bool dry = false) {
  auto t = openOutputTarget(root, "pages", out, dry);
  EXPECT_TRUE(t.ok()) << t.error().Message();
  return t.ok() ? std::move(*t) : openedTarget{};
}

TEST_F(OutputTargetTest, InsideTargetsShowProjectRelativeRows) {
  struct Case {
    const char* outputDir;
    const char* row;
    const char* staticDir;
    const char* file;
  };
  // An empty directory falls back to social below the pages directory, " . " is trimmed to the
  // project root and so shows no prefix, and a trailing slash is dropped.
  const Case cases[] = {
      {"", "pages/social/hero-dark.svg", "pages/social", "pages/social/hero-dark.svg"},
      {" . ", "hero-dark.svg", ".", "hero-dark.svg"},
      {"assets/cards/", "assets/cards/hero-dark.svg", "assets/cards", "assets/cards/hero-dark.svg"},
  };
  for (const Case& c : cases) {
    openedTarget t = open(root_, c.outputDir);
    EXPECT_FALSE(t.target.external);
    EXPECT_FALSE(t.close);
    EXPECT_EQ(t.target.staticRelDir, c.staticDir);
    // The dry run has to come first: it must report Created while the file is still absent, and
    // the real write below then creates it.
    GenerateResult dry;
    ASSERT_FALSE(writeSVGPair(t.target, "hero", "<svg/>", "<svg/>", true, dry));
    ASSERT_EQ(dry.Assets.size(), 2u);
    EXPECT_EQ(dry.Assets[0], (AssetResult{c.row, AssetStatus::Created, ""}));
    EXPECT_FALSE(dir_.Exists(c.file)) << "a dry run creates nothing";
    GenerateResult real;
    ASSERT_FALSE(writeSVGPair(t.target, "hero", "<svg/>", "<svg/>", false, real));
    // The second row is the light card. Its expected path comes from swapping the first "dark" in
    // the row, so "assets/cards/hero-dark.svg" becomes "assets/cards/hero-light.svg".
    EXPECT_EQ(real.Assets[1].Path, std::string(c.row).replace(std::string(c.row).find("dark"), 4, "light"));
    EXPECT_EQ(dir_.ReadFile(c.file), "<svg/>");
    EXPECT_EQ(Mode(c.file), 0644);
  }
  EXPECT_EQ(Mode("assets"), 0755);
  EXPECT_EQ(Mode("assets/cards"), 0755);
}

// Equal bytes must leave the file itself alone, not merely its content. A replacement by rename
// would bring in another inode, and the modification time would move as well.
TEST_F(OutputTargetTest, UnchangedCardsAreNotRewritten) {
  openedTarget t = open(root_, "");
  ASSERT_EQ(*writeTargetFile(t.target, "x-dark.svg", "one", false), "created");
  struct stat before {};
  ASSERT_EQ(::stat(dir_.Join("pages/social/x-dark.svg").c_str(), &before), 0);
  ::usleep(20000);
  // The 20 ms pause before this second write gives a rewrite a visibly different timestamp, so the
  // nanosecond comparison below can notice it.
  ASSERT_EQ(*writeTargetFile(t.target, "x-dark.svg", "one", false), "unchanged");
  struct stat after {};
  ASSERT_EQ(::stat(dir_.Join("pages/social/x-dark.svg").c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_ino, after.st_ino);
  // A dry run over different bytes reports "updated" yet must leave "one" on disk; the same call
  // without the flag then stores "two".
  EXPECT_EQ(*writeTargetFile(t.target, "x-dark.svg", "two", true), "updated");
  EXPECT_EQ(dir_.ReadFile("pages/social/x-dark.svg"), "one");
  EXPECT_EQ(*writeTargetFile(t.target, "x-dark.svg", "two", false), "updated");
  EXPECT_EQ(dir_.ReadFile("pages/social/x-dark.svg"), "two");
  EXPECT_THAT(leftovers(dir_.path()), ::testing::IsEmpty());
}

TEST_F(OutputTargetTest, LinksAndOversizedCardsAreRefused) {
  openedTarget t = open(root_, "");
  Mkdir("pages");
  Mkdir("pages/social");
  dir_.WriteFile("elsewhere.svg", "keep");
  // A link's text is resolved from the directory holding the link, so two steps up from
  // pages/social reach elsewhere.svg in the project root. Its content shows later whether the
  // write went through the link.
  Symlink("../../elsewhere.svg", "pages/social/hero-dark.svg");
  auto link = writeTargetFile(t.target, "hero-dark.svg", "new", false);
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().Message(),
            "inspecting \"pages/social/hero-dark.svg\": \"pages/social/hero-dark.svg\" is a symlink");
  EXPECT_EQ(dir_.ReadFile("elsewhere.svg"), "keep");
  // The atomic write refuses the link on its own too.
  Error direct = writeRootFileAtomic(root_, "pages/social/hero-dark.svg", "new");
  EXPECT_EQ(direct.Message(), "\"pages/social/hero-dark.svg\" is a symlink");
  Mkdir("pages/social/dir-dark.svg");
  EXPECT_EQ(writeRootFileAtomic(root_, "pages/social/dir-dark.svg", "new").Message(),
            "\"pages/social/dir-dark.svg\" is not a regular file");

  // One byte over the limit of 4194304 (4 * 1024 * 1024), so this is the smallest existing file
  // that must be refused. The new content is tiny; the size of the old file is what counts.
  dir_.WriteFile("pages/social/big-dark.svg", std::string(4194305, ' '));
  auto big = writeTargetFile(t.target, "big-dark.svg", "new", false);
  ASSERT_FALSE(big.ok());
  EXPECT_THAT(big.error().Message(), HasSubstr("exceeds maximum size of 4194304 bytes"));

  // The target is opened before "cards" becomes a link, so the refusal must come from the write
  // itself and not from opening. The link leads to outside_, which is why that directory is
  // scanned for leftovers too.
  openedTarget nested = open(root_, "cards/deep");
  Symlink(outside_.path(), "cards");
  auto parent = writeTargetFile(nested.target, "hero-dark.svg", "new", false);
  ASSERT_FALSE(parent.ok());
  EXPECT_EQ(parent.error().Message(), "inspecting \"cards/deep/hero-dark.svg\": parent \"cards\" is a symlink");
  EXPECT_THAT(leftovers(dir_.path()), ::testing::IsEmpty());
  EXPECT_THAT(leftovers(outside_.path()), ::testing::IsEmpty());
}

TEST_F(OutputTargetTest, AFailedWriteLeavesNoTemporaryFile) {
  dir_.WriteFile("pages/social/hero-dark.svg", "old");
  // A file size limit makes the write of the temporary file fail part-way.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ ends the process by default when a write passes the size limit. Ignored, it lets the
  // write return an error that the code under test can handle.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers the soft limit alone; with the hard limit unchanged the process may raise it again
  // afterwards. The 4096 bytes written below are far beyond 16.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The error is kept and checked after the limit and the handler are restored, because both apply
  // to the whole process and would also affect files the test runner writes.
  Error err = writeRootFileAtomic(root_, "pages/social/hero-dark.svg", std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(err);
  EXPECT_EQ(dir_.ReadFile("pages/social/hero-dark.svg"), "old");
  EXPECT_THAT(leftovers(dir_.path()), ::testing::IsEmpty());
}

TEST_F(OutputTargetTest, OutsideDirectoriesGetTheirOwnHandle) {
  std::string out = outside_.Join("a/b");
  // In a dry run the absent directory is not created, so there is no handle and root stays null.
  // Writing must cope with that and report "created". The trailing slash must not double up in the
  // displayed path.
  openedTarget dry = open(root_, out + "/", true);
  EXPECT_TRUE(dry.target.external);
  EXPECT_EQ(dry.target.root, nullptr);
  // An outside directory has no project-relative form, so the README image directory stays at the
  // pages default.
  EXPECT_EQ(dry.target.staticRelDir, "pages/social");
  EXPECT_EQ(*writeTargetFile(dry.target, "hero-dark.svg", "x", true), "created");
  EXPECT_EQ(dry.target.displayPath("hero-dark.svg"), out + "/hero-dark.svg");
  EXPECT_FALSE(std::filesystem::exists(outside_.Join("a")));

  // Without the dry flag, opening creates both missing levels, "a" and "a/b". The mask 07777 also
  // covers the setuid, setgid and sticky bits, so none of them may be set.
  openedTarget real = open(root_, out);
  ASSERT_TRUE(real.close);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  GenerateResult r;
  ASSERT_FALSE(writeSVGPair(real.target, "hero", "d", "l", false, r));
  EXPECT_EQ(r.Assets[0].Path, out + "/hero-dark.svg");
  EXPECT_EQ(outside_.ReadFile("a/b/hero-light.svg"), "l");
  // An Error converts to true when it holds a failure, so false here means the handle closed
  // properly.
  EXPECT_FALSE(real.close());

  // A relative path that climbs out of the project is outside too.
  std::string rel = "../" + std::filesystem::path(outside_.path()).filename().string() + "/c";
  auto cwd = std::filesystem::current_path();
  // Makes the project the working directory while the relative path is opened, so "../" leads to
  // the sibling outside_. The old directory is restored before the assertions, since a failed
  // ASSERT leaves the test at once.
  std::filesystem::current_path(dir_.path());
  auto climbing = openOutputTarget(root_, "pages", rel, false);
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(climbing.ok()) << climbing.error().Message();
  EXPECT_TRUE(climbing->target.external);
  EXPECT_TRUE(std::filesystem::is_directory(outside_.Join("c")));

  outside_.WriteFile("file", "x");
  auto notDir = openOutputTarget(root_, "pages", outside_.Join("file"), false);
  ASSERT_FALSE(notDir.ok());
  EXPECT_EQ(notDir.error().Message(), "output directory \"" + outside_.Join("file") + "\" is not a directory");
  ASSERT_EQ(::symlink(outside_.path().c_str(), outside_.Join("link").c_str()), 0);
  // The link points to an existing directory and the run is dry, yet opening still refuses it.
  auto link = openOutputTarget(root_, "pages", outside_.Join("link"), true);
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().Message(), "output directory \"" + outside_.Join("link") + "\" must not be a symlink");
}

TEST_F(OutputTargetTest, SkippedPairsTouchNothing) {
  // Opened without the dry flag, so the final check also proves that opening an inside target
  // creates no directory.
  openedTarget t = open(root_, "");
  GenerateResult r;
  recordSkippedPair(t.target, "demo", "demo image exceeds 512 KiB embed limit", r);
  EXPECT_THAT(
      r.Assets,
      ::testing::ElementsAre(
          AssetResult{"pages/social/demo-dark.svg", AssetStatus::Skipped, "demo image exceeds 512 KiB embed limit"},
          AssetResult{"pages/social/demo-light.svg", AssetStatus::Skipped, "demo image exceeds 512 KiB embed limit"}));
  EXPECT_FALSE(dir_.Exists("pages"));
}

}  // namespace
}  // namespace vestak::social
