/*
 * Checks how the wiki workflow is planned against a temporary project on disk, and how the wiki
 * baseline file is read. The fixture holds one run that each test changes step by step, together
 * with the file in the project; every plan opens the project again, so the order of writes and
 * mode changes within a test matters. Nothing is applied: the expectations compare the planned
 * category, reason or error as text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/swatch/registry.hpp"
#include "internal/wiki/run.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::wiki {
namespace {

using testsupport::TempDir;

class WikiWorkflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content = *swatch::Content(kWikiWorkflowPath);
    run.enabled = true;
    run.content = content;
    run.entry = {std::string(kWikiWorkflowPath), "always"};
  }
  Result<std::optional<stage::SwatchResult>> Plan(stage::ApplyMode mode = stage::ApplyMode::ModeApply) {
    auto root = platform::RootFS::Open(project.path());
    EXPECT_TRUE(root.ok());
    return wikiWorkflow(*root, run, mode);
  }
  // Folds a plan into one string, such as "skipped (first-fit, exists)", an "error: " text, or
  // "none" for an empty result, so one comparison covers category and reason.
  std::string Category(stage::ApplyMode mode = stage::ApplyMode::ModeApply) {
    auto r = Plan(mode);
    if (!r.ok()) return "error: " + r.error().Message();
    return *r ? std::string(stage::word((*r)->Category)) +
                    ((*r)->Reason.empty() ? "" : " (" + (*r)->Reason.text() + ")")
              : "none";
  }
  TempDir project;
  wikiRun run;
  std::string content;
};

TEST_F(WikiWorkflowTest, ComparesByAlterationMode) {
  const std::string path(kWikiWorkflowPath);
  EXPECT_EQ(Category(), "would copy");
  run.entry.Alteration = "never";
  EXPECT_EQ(Category(), "error: wiki workflow is missing with alteration mode never");

  // Only the formatting differs: a comment, quoting and key spacing.
  std::string reformatted = content;
  // Goes in after the first line break, so the marker stays on the first line and the file still
  // counts as managed.
  reformatted.insert(reformatted.find('\n') + 1, "# a comment of my own\n");
  size_t name = reformatted.find("name: ");
  ASSERT_NE(name, std::string::npos);
  size_t eol = reformatted.find('\n', name);
  // The 6 is the length of "name: ", so a line name: X becomes name:   "X" with the same value.
  reformatted.replace(name, eol - name, "name:   \"" + reformatted.substr(name + 6, eol - name - 6) + "\"");
  project.WriteFile(path, reformatted);
  run.entry.Alteration = "first-fit";
  EXPECT_EQ(Category(), "skipped (first-fit, exists)");
  EXPECT_EQ(Category(stage::ApplyMode::ModeRecut), "would overwrite");
  run.entry.Alteration = "never";
  EXPECT_EQ(Category(stage::ApplyMode::ModePreview), "skipped (mode never)");
  run.entry.Alteration = "always";
  EXPECT_EQ(Category(), "would overwrite");

  // The added line changes more than formatting, so mode never now fails where it skipped before.
  project.WriteFile(path, content + "  extra: step\n");
  run.entry.Alteration = "never";
  EXPECT_EQ(Category(stage::ApplyMode::ModePreview),
            "error: wiki workflow is incompatible with the default branch under mode never");

  project.WriteFile(path, content);
  run.entry.Alteration = "always";
  EXPECT_EQ(Category(), "no change");
}

TEST_F(WikiWorkflowTest, OwnershipIsTheMarkerOnTheFirstLine) {
  const std::string path(kWikiWorkflowPath);
  std::string crlf = content;
  // A carriage return after the marker does not break ownership; the file merely differs and would
  // be replaced.
  crlf.replace(crlf.find('\n'), 1, "\r\n");
  project.WriteFile(path, crlf);
  EXPECT_EQ(Category(), "would overwrite");
  // The marker pushed to the second line, a byte order mark in front of it, and a file without it
  // all count as unowned.
  for (const std::string& unowned : {"\n" + content, "\xEF\xBB\xBF" + content, std::string("name: mine\n")}) {
    project.WriteFile(path, unowned);
    EXPECT_EQ(Category(), "error: wiki workflow ownership conflict: .github/workflows/vestak-wiki.yml lacks \"# Managed by Vestak: wiki\"");
  }
  // With the wiki off, an unowned file is skipped instead of raising the conflict, while a managed
  // one is planned for removal.
  run.enabled = false;
  EXPECT_EQ(Category(), "skipped (not managed by Vestak, remove manually to stop publishing)");
  project.WriteFile(path, content);
  EXPECT_EQ(Category(), "would remove");
}

TEST(WikiBaseline, ReadsOneFullCommitOrRefuses) {
  TempDir project;
  auto read = [&] {
    auto root = platform::RootFS::Open(project.path());
    return readWikiBaseline(*root);
  };
  EXPECT_EQ(read().value(), "");
  const std::string id(40, 'c');
  project.WriteFile("wiki/.vestak-wiki-base", "  " + id + "\n\n");
  EXPECT_EQ(read().value(), id);
  // The last text is a valid ID with 100 spaces after it: its 140 characters are refused, although
  // the 44 above, blanks included, were accepted.
  for (const std::string& bad : {std::string(40, 'C'), std::string(39, 'c'), std::string(41, 'c'),
                                 id + std::string(100, ' ')}) {
    project.WriteFile("wiki/.vestak-wiki-base", bad);
    auto r = read();
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().Message(), "wiki/.vestak-wiki-base must contain one full 40-character commit ID");
  }
}

}  // namespace
}  // namespace vestak::wiki
