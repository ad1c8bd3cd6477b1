/*
 * Checks the decisions of processSwatch for one file at a time, without backups or publish hooks.
 * A table crosses alteration mode, what stands at the destination and run mode, and one
 * parameterised test sets up each row, makes the call and compares the result row and the disk.
 * The separate tests after it cover the refusals: wrong file kinds, unknown modes, linked parents
 * and files with a second hard link. The file outside the project acts as a witness that no write
 * went through a link.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/projecttree/swatch_write.hpp"
#include "internal/projecttree/swatch_write_testing.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::projecttree {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using RootedFilesTest = files::RootedDirTest;

// ---- processSwatch decisions for an ordinary destination ----

enum class Dest { Missing, Link, Same, Other };

// One table row: the three inputs, then the expected row as words, then whether the destination
// must afterwards be a regular file with the new content. An empty reason means that none is
// given.
struct DecisionCase {
  const char* alteration;
  Dest dest;
  stage::ApplyMode mode;
  const char* category;
  const char* reason;
  bool written;
};

class ProcessSwatchTest : public RootedFilesTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(ProcessSwatchTest, Decides) {
  const DecisionCase& c = GetParam();
  const std::string content = "new swatch\n";
  outside_.WriteFile("target", "outside\n");
  Mkdir(".github");
  const std::string path = ".github/pull_request_template.md";
  switch (c.dest) {
    case Dest::Missing:
      break;
    case Dest::Link:
      // The link leads outside the project, so a write that followed it would change the target
      // checked below.
      Symlink(outside_.Join("target"), path);
      break;
    case Dest::Same:
      dir_.WriteFile(path, content);
      break;
    case Dest::Other:
      dir_.WriteFile(path, "edited by hand\n");
      break;
  }
  auto row = processSwatch(root_, path, c.alteration, content, c.mode);
  ASSERT_TRUE(row.ok()) << row.error().Message();
  EXPECT_EQ(*row,
            (stage::SwatchResult{path, stage::swatchCategoryNamed(c.category), stage::SwatchReason::Text(c.reason)}));
  EXPECT_EQ(outside_.ReadFile("target"), "outside\n");
  // A written destination must no longer be a link: the link itself is replaced and its target
  // stays untouched.
  if (c.written) {
    EXPECT_FALSE(IsLink(path));
    EXPECT_EQ(dir_.ReadFile(path), content);
  } else if (c.dest == Dest::Link) {
    EXPECT_TRUE(IsLink(path));
  } else if (c.dest == Dest::Other) {
    EXPECT_EQ(dir_.ReadFile(path), "edited by hand\n");
  } else if (c.dest == Dest::Missing) {
    EXPECT_FALSE(dir_.Exists(path));
  }
}

constexpr stage::ApplyMode P = stage::ApplyMode::ModePreview, A = stage::ApplyMode::ModeApply,
                           R = stage::ApplyMode::ModeRecut;

// A symlink counts as absent, so even `first-fit` copies over it. Recut ignores the difference
// between `first-fit` and `always`: an edited `first-fit` file is skipped in apply but overwritten
// in recut. Recut without backups also does not compare bytes, so an identical file gives "would
// overwrite" there and "no change" in apply.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcessSwatchTest,
    ::testing::Values(DecisionCase{"never", Dest::Other, A, "skipped", "mode never", false},
                      DecisionCase{"never", Dest::Missing, R, "skipped", "mode never", false},
                      DecisionCase{"always", Dest::Missing, P, "would copy", "", false},
                      DecisionCase{"always", Dest::Missing, A, "would copy", "", true},
                      DecisionCase{"first-fit", Dest::Missing, R, "would copy", "", true},
                      DecisionCase{"first-fit", Dest::Link, P, "would copy", "", false},
                      DecisionCase{"always", Dest::Link, A, "would copy", "", true},
                      DecisionCase{"first-fit", Dest::Link, R, "would copy", "", true},
                      DecisionCase{"always", Dest::Same, P, "no change", "", false},
                      DecisionCase{"always", Dest::Same, A, "no change", "", false},
                      DecisionCase{"always", Dest::Same, R, "would overwrite", "", true},
                      DecisionCase{"always", Dest::Other, P, "would overwrite", "", false},
                      DecisionCase{"always", Dest::Other, A, "would overwrite", "", true},
                      DecisionCase{"first-fit", Dest::Other, P, "skipped", "first-fit, exists", false},
                      DecisionCase{"first-fit", Dest::Other, A, "skipped", "first-fit, exists", false},
                      DecisionCase{"first-fit", Dest::Other, R, "would overwrite", "", true}));

TEST_F(RootedFilesTest, ProcessSwatchRefusesDirectoriesOtherKindsAndUnknownModes) {
  Mkdir("CONTRIBUTING.md");
  ASSERT_EQ(::mkfifo(dir_.Join("SUPPORT.md").c_str(), 0600), 0);
  // The destination is checked before the run modes part ways, so the same message is expected
  // from each, preview included.
  for (stage::ApplyMode mode : {P, A, R}) {
    EXPECT_EQ(processSwatch(root_, "CONTRIBUTING.md", "always", "x", mode).error().Message(),
              "checking swatch \"CONTRIBUTING.md\": swatch destination \"CONTRIBUTING.md\" is a directory");
    EXPECT_EQ(processSwatch(root_, "SUPPORT.md", "first-fit", "x", mode).error().Message(),
              "checking swatch \"SUPPORT.md\": swatch destination \"SUPPORT.md\" is not a regular file");
  }
  // The word is refused although the destination is missing, because the mode check comes before
  // the copy. Only apply is used: the recut branch returns ahead of that check.
  EXPECT_EQ(processSwatch(root_, "README.md", "sometimes", "x", A).error().Message(),
            "unknown alteration mode \"sometimes\" for swatch \"README.md\"");
}

TEST_F(RootedFilesTest, ProcessSwatchRefusesTheRetiredWorkflowsModeAndWritesNothing) {
  // The two paths take different routes: README.md reaches the mode check in processSwatch, while
  // .gitignore is handed to processIgnoreRoot earlier, which must refuse the mode itself with the
  // same message.
  for (std::string_view path : {"README.md", ".gitignore"}) {
    auto row = processSwatch(root_, path, swatch::AlterationMode::Triggered, "x", A);
    ASSERT_FALSE(row.ok()) << path;
    EXPECT_EQ(row.error().Message(), "unknown alteration mode \"triggered\" for swatch \"" + std::string(path) + "\"");
    EXPECT_FALSE(dir_.Exists(std::string(path)));
  }
}

TEST_F(RootedFilesTest, ProcessSwatchRefusesALinkedParentInEveryMode) {
  Symlink(outside_.path(), ".github");
  for (stage::ApplyMode mode : {P, A, R}) {
    auto row = processSwatch(root_, ".github/FUNDING.yml", "always", "x", mode);
    EXPECT_EQ(row.error().Message(), "swatch parent \".github\" is a symlink");
  }
  EXPECT_FALSE(outside_.Exists("FUNDING.yml"));
}

// A second hard link means that the destination shares its file with another path, so replacing it
// is refused once a replacement would be needed.
TEST_F(RootedFilesTest, ProcessSwatchRefusesToRewriteAFileWithSeveralNames) {
  outside_.WriteFile("shared", "outside\n");
  // Hard links cannot cross file systems, so both temporary directories must be on the same one.
  ASSERT_EQ(::link(outside_.Join("shared").c_str(), dir_.Join("SECURITY.md").c_str()), 0);
  const std::string message =
      "checking swatch \"SECURITY.md\": swatch destination \"SECURITY.md\" has 2 hard links; refusing to overwrite "
      "a file shared with another path";
  // The preview must refuse too, otherwise it would promise an overwrite that the apply then
  // rejects.
  EXPECT_EQ(processSwatch(root_, "SECURITY.md", "always", "x", P).error().Message(), message);
  EXPECT_EQ(processSwatch(root_, "SECURITY.md", "always", "x", A).error().Message(), message);
  EXPECT_EQ(processSwatch(root_, "SECURITY.md", "first-fit", "x", R).error().Message(), message);
  EXPECT_EQ(outside_.ReadFile("shared"), "outside\n");
  // Nothing to write: no refusal.
  auto kept = processSwatch(root_, "SECURITY.md", "first-fit", "x", A);
  // `first-fit` stops at the existing file and never reaches the link count.
  ASSERT_TRUE(kept.ok()) << kept.error().Message();
  EXPECT_EQ(kept->Reason, "first-fit, exists");
  // Hashes are compared before links are counted, so a shared file that already holds the swatch's
  // bytes is reported as unchanged.
  auto same = processSwatch(root_, "SECURITY.md", "always", "outside\n", A);
  ASSERT_TRUE(same.ok()) << same.error().Message();
  EXPECT_EQ(same->Category, "no change");
}

}  // namespace
}  // namespace vestak::projecttree
