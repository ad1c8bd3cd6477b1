/*
 * Runs the guarded reads of the Pages source against real directories, since links, FIFOs and
 * missing entries are what they have to tell apart. The fixture supplies a project directory, a
 * root opened on it and a second directory outside; each test lays out entries and then calls one
 * of the functions. Refusals are compared by message, because the message names the path at fault.
 */
#include <sys/stat.h>

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/pages/pages_preparation.hpp"
#include "internal/pages/pages_test_support.hpp"

namespace vestak::pages {
namespace {

using ::testing::HasSubstr;

class PagesReadTest : public PagesDirTest {};

TEST_F(PagesReadTest, ReadsAFileOfExactlyTheLimitAndRefusesOneByteMore) {
  // The limit is inclusive: 1048576 bytes are read whole, and 1048577 are refused.
  dir_.WriteFile("pages/index.html", std::string(kPagesInputLimit, 'x'));
  Result<std::string> read = pagesReadFile(root_, "pages/index.html");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_EQ(read->size(), kPagesInputLimit);

  dir_.WriteFile("pages/index.html", std::string(kPagesInputLimit + 1, 'x'));
  EXPECT_EQ(pagesReadFile(root_, "pages/index.html").error().Message(),
            "pages input \"pages/index.html\" must be a regular file no larger than 1 MiB");
}

TEST_F(PagesReadTest, RefusesEveryEntryThatIsNotARegularFile) {
  Mkdir("pages");
  // The target is small and regular, so only the link itself can be the cause of the refusal.
  dir_.WriteFile("target.html", "<p>small</p>");
  Symlink(dir_.Join("target.html"), "pages/link.html");
  Mkdir("pages/dir.html");
  // Opening a FIFO for reading can block until a writer comes, so this case would hang if the type
  // were not checked before the read.
  ASSERT_EQ(::mkfifo(dir_.Join("pages/fifo.html").c_str(), 0644), 0);
  for (const char* path : {"pages/link.html", "pages/dir.html", "pages/fifo.html"}) {
    EXPECT_EQ(pagesReadFile(root_, path).error().Message(),
              "pages input \"" + std::string(path) + "\" must be a regular file no larger than 1 MiB");
  }
}

TEST_F(PagesReadTest, AParentLinkOrAMissingFileIsNamed) {
  Mkdir("real");
  dir_.WriteFile("real/index.html", "<p>hi</p>");
  // The link stays inside the project and leads to a readable file, and is refused all the same.
  Symlink("real", "pages");
  EXPECT_EQ(pagesReadFile(root_, "pages/index.html").error().Message(), "pages input parent \"pages\" is a symlink");

  Result<std::string> missing = pagesReadFile(root_, "real/missing.html");
  EXPECT_THAT(missing.error().Message(), ::testing::StartsWith("reading \"real/missing.html\": "));
  // The added prefix must not hide the cause, as callers still ask whether the file was missing.
  EXPECT_TRUE(platform::IsNotExist(missing.error()));
}

class PagesStarterEmptyTest : public PagesDirTest {};

TEST_F(PagesStarterEmptyTest, MissingAndEmptyAreEmptyAHiddenFileIsNot) {
  // The fallback is the opposite of the expected answer, so an error fails the check too.
  EXPECT_TRUE(pagesStarterEmpty(root_, "pages").value_or(false));
  Mkdir("pages");
  EXPECT_TRUE(pagesStarterEmpty(root_, "pages").value_or(false));
  dir_.WriteFile("pages/.gitkeep", "");
  Result<bool> hidden = pagesStarterEmpty(root_, "pages");
  ASSERT_TRUE(hidden.ok()) << hidden.error().Message();
  EXPECT_FALSE(*hidden);
}

TEST_F(PagesStarterEmptyTest, OnlyACardDirectoryOfCardsCountsAsEmpty) {
  struct testCase {
    const char* name;
    std::vector<const char*> files;
    bool empty;
  };
  const testCase cases[] = {
      {"cards only", {"social/hero-dark.svg", "social/hero-light.svg"}, true},
      {"a card directory with another file", {"social/hero-dark.svg", "social/notes.txt"}, false},
      {"a nested directory in the card directory", {"social/old/hero-dark.svg"}, false},
      {"cards beside a page", {"social/hero-dark.svg", "about.html"}, false},
      {"cards in another directory", {"cards/hero-dark.svg"}, false},
  };
  for (const testCase& c : cases) {
    // A directory of its own for each case, so that the files of one case cannot change the answer
    // for the next.
    testsupport::TempDir dir;
    auto root = platform::RootFS::Open(dir.path());
    ASSERT_TRUE(root.ok());
    for (const char* f : c.files) dir.WriteFile(std::string("pages/") + f, "<svg/>");
    Result<bool> empty = pagesStarterEmpty(*root, "pages");
    ASSERT_TRUE(empty.ok()) << c.name << ": " << empty.error().Message();
    EXPECT_EQ(*empty, c.empty) << c.name;
  }
  // A link named like the card directory is not it.
  Mkdir("pages");
  Symlink(outside_.path(), "pages/social");
  // Here false is expected, so the fallback for an error is true.
  EXPECT_FALSE(pagesStarterEmpty(root_, "pages").value_or(true));
}

TEST_F(PagesStarterEmptyTest, AFileOrALinkAtTheSourceIsRefused) {
  // The source itself is an ancestor of its index.html.
  dir_.WriteFile("site", "not a directory");
  EXPECT_EQ(pagesStarterEmpty(root_, "site").error().Message(), "pages source parent \"site\" is not a directory");

  // The link is a parent of the source this time, and the message names docs, not docs/site.
  Symlink(outside_.path(), "docs");
  EXPECT_EQ(pagesStarterEmpty(root_, "docs/site").error().Message(), "pages source parent \"docs\" is a symlink");
}

TEST(PagesJoinTest, JoinsAndCleans) {
  EXPECT_EQ(pagesJoin("pages", "index.html"), "pages/index.html");
  // With the project directory as source, the cleaning drops the leading "./".
  EXPECT_EQ(pagesJoin(".", "index.html"), "index.html");
  EXPECT_EQ(pagesJoin("docs/site", "style.css"), "docs/site/style.css");
}

}  // namespace
}  // namespace vestak::pages
