/*
 * Runs the swatch steps against a rooted test directory, comparing the returned rows with what is
 * on disk afterwards. Previews and writes are paired, because both report the same category and
 * only the disk tells them apart.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "internal/stage/swatch_file.hpp"

namespace vestak::stage {
namespace {

using RootedFilesTest = files::RootedDirTest;

TEST_F(RootedFilesTest, WriteSwatchReportsTheGivenCategory) {
  auto previewed = writeSwatch(root_, "a/b.md", "x", false, SwatchCategory::WouldCopy);
  ASSERT_TRUE(previewed.ok());
  EXPECT_EQ(*previewed, (SwatchResult{"a/b.md", SwatchCategory::WouldCopy, {}}));
  // Even the parent directory must not appear in a preview.
  EXPECT_FALSE(dir_.Exists("a"));
  auto written = writeSwatch(root_, "a/b.md", "x", true, SwatchCategory::WouldOverwrite);
  ASSERT_TRUE(written.ok());
  // Compares the category with its word through the operator in row_words_testing.hpp.
  EXPECT_EQ(written->Category, "would overwrite");
  EXPECT_EQ(dir_.ReadFile("a/b.md"), "x");
}

TEST_F(RootedFilesTest, AFirstFitSwatchIsCopiedOnceAndThenKept) {
  // A preview reports the copy and writes nothing.
  auto previewed = processFirstFitSwatch(root_, "wiki/Home.md", "first", false);
  ASSERT_TRUE(previewed.ok()) << previewed.error().Message();
  EXPECT_EQ(*previewed, (SwatchResult{"wiki/Home.md", SwatchCategory::WouldCopy, {}}));
  EXPECT_FALSE(dir_.Exists("wiki"));

  // The preview left nothing behind, so this call still finds the file missing and copies it.
  auto copied = processFirstFitSwatch(root_, "wiki/Home.md", "first", true);
  ASSERT_TRUE(copied.ok()) << copied.error().Message();
  EXPECT_EQ(copied->Category, SwatchCategory::WouldCopy);
  EXPECT_EQ(dir_.ReadFile("wiki/Home.md"), "first");

  // Once there, the file is the user's: other bytes are never written.
  for (bool write : {false, true}) {
    // The content differs from the first copy, so an overwrite would show in the bytes read back.
    auto kept = processFirstFitSwatch(root_, "wiki/Home.md", "second", write);
    ASSERT_TRUE(kept.ok()) << kept.error().Message();
    EXPECT_EQ(*kept, (SwatchResult{"wiki/Home.md", SwatchCategory::Skipped, NamedReason::FirstFitExists}));
    EXPECT_EQ(dir_.ReadFile("wiki/Home.md"), "first");
  }
}

TEST_F(RootedFilesTest, AFirstFitSwatchBelowAFileNamesItsParent) {
  dir_.WriteFile("wiki", "not a directory");
  auto row = processFirstFitSwatch(root_, "wiki/Home.md", "x", true);
  ASSERT_FALSE(row.ok());
  // The parent check fails first, so its message arrives unwrapped and names "wiki", not the
  // requested "wiki/Home.md".
  EXPECT_EQ(row.error().Message(), "swatch parent \"wiki\" is not a directory");
  EXPECT_EQ(dir_.ReadFile("wiki"), "not a directory");
}

}  // namespace
}  // namespace vestak::stage
