/*
 * Checks the plan for the managed workflow file against the states that file can be in, and the
 * rendered text for branches and paths that need care. The fixture's plan() runs
 * preparePagesWorkflow on a new preparation and leaves it in `prep`, where the tests read the row,
 * branch and content. The last test skips the plan and parses the rendered YAML.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_steps.hpp"
#include "internal/pages/pages_test_support.hpp"
#include "internal/pages/pages_workflow_plan.hpp"
#include "internal/stage/row_words_testing.hpp"
#include "internal/swatch/pages_workflow.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::pages {
namespace {

using ::testing::HasSubstr;

const std::string kPath(kPagesWorkflowPath);

class PagesWorkflowPlanTest : public PagesDirTest {
 protected:
  // Must match what a preparation with its default generator and path renders, since the tests
  // compare the two.
  std::string rendered(const std::string& branch = "main") {
    return swatch::PagesContent("static", "pages", branch).value_or("");
  }
  // Starting from a new preparation keeps the branch, content and row of an earlier call out of
  // the next one. An empty `branch` lets the default "main" take effect.
  Error plan(stage::ApplyMode mode, const std::string& alteration, const std::string& branch = "") {
    prep = pagesPreparation{};
    prep.Branch = branch;
    // The word has to be a known alteration mode, because the lookup result is dereferenced
    // unchecked.
    prep.Entry.Alteration = *swatch::kAlterationModeWords.find(alteration);
    return preparePagesWorkflow(&prep, dir_.path(), mode, "main");
  }
  pagesPreparation prep;
};

TEST_F(PagesWorkflowPlanTest, TheFileIsPlannedByItsStateAndAlteration) {
  const std::string same = rendered();
  // Same meaning as the rendering but different bytes, which separates the modes that compare
  // bytes from those that compare meaning.
  std::string reordered = same;
  // Comments, key order and quoting do not matter for the equivalence test.
  reordered.replace(reordered.find("concurrency:\n  group: pages\n  cancel-in-progress: false\n"),
                    std::string("concurrency:\n  group: pages\n  cancel-in-progress: false\n").size(),
                    "concurrency:  # one at a time\n  cancel-in-progress: false\n  group: 'pages'\n");
  std::string otherBranch = rendered("release");
  // A case with an `error` expects the plan to fail and leaves its category unchecked; an empty
  // `error` means it must succeed.
  struct planCase {
    const char* name;
    std::optional<std::string> file;
    std::string alteration;
    stage::ApplyMode mode;
    std::string category, reason, error;
  };
  // Under "always" the bytes decide, so one extra newline means an overwrite. Under "first-fit"
  // and "never" an equivalent file is left alone and an incompatible one is an error, except that
  // a recut overwrites under "first-fit". A missing file is an error only under "never".
  const planCase cases[] = {
      {"missing, always", std::nullopt, "always", stage::ApplyMode::ModeApply, "would copy", "", ""},
      {"missing, first-fit", std::nullopt, "first-fit", stage::ApplyMode::ModePreview, "would copy", "", ""},
      {"missing, never", std::nullopt, "never", stage::ApplyMode::ModePreview, "", "",
       "pages workflow is missing with alteration mode never"},
      {"equal, always", same, "always", stage::ApplyMode::ModeApply, "no change", "", ""},
      {"one byte more, always", same + "\n", "always", stage::ApplyMode::ModeApply, "would overwrite", "", ""},
      {"equivalent, first-fit", reordered, "first-fit", stage::ApplyMode::ModeApply, "skipped", "first-fit, exists",
       ""},
      {"equivalent, first-fit, recut", reordered, "first-fit", stage::ApplyMode::ModeRecut, "would overwrite", "", ""},
      {"equivalent, never", reordered, "never", stage::ApplyMode::ModePreview, "skipped", "mode never", ""},
      {"another branch, never", otherBranch, "never", stage::ApplyMode::ModeApply, "", "",
       "pages workflow is incompatible with the requested generator, path or branch under mode never"},
      {"marked but not YAML, first-fit", "# Managed by Vestak: pages\n: [\n", "first-fit", stage::ApplyMode::ModeApply,
       "", "", "pages workflow is incompatible with the requested generator, path or branch"},
      {"CR LF after the marker, always", "# Managed by Vestak: pages\r\nname: x\r\n", "always",
       stage::ApplyMode::ModeApply, "would overwrite", "", ""},
  };
  const std::string conflict =
      "pages workflow ownership conflict: .github/workflows/vestak-pages.yml lacks \"# Managed by Vestak: pages\"";
  // The file of the case before is removed first, so that a case without a file really starts with
  // none.
  for (const planCase& c : cases) {
    (void)files::removeEntry(root_, kPath);
    if (c.file) dir_.WriteFile(kPath, *c.file);
    Error err = plan(c.mode, c.alteration);
    if (!c.error.empty()) {
      EXPECT_EQ(err.Message(), c.error) << c.name;
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    EXPECT_EQ(prep.Result,
              (stage::SwatchResult{kPath, stage::swatchCategoryNamed(c.category), stage::SwatchReason::Text(c.reason)}))
        << c.name;
    // The content is the full rendering even when the file will be skipped.
    EXPECT_EQ(prep.Content, same) << c.name;
  }
  // The marker has to be the whole first line with its line ending. It fails here after an empty
  // line, after a byte order mark, with a blank behind it, and with no line ending at all.
  for (const std::string& unowned :
       {"\n" + same, "\xEF\xBB\xBF" + same, std::string("# Managed by Vestak: pages \nname: x\n"),
        std::string("# Managed by Vestak: pages")}) {
    dir_.WriteFile(kPath, unowned);
    // Ownership is checked whatever the alteration, so "never" reports the conflict too instead of
    // skipping the file.
    for (const char* alteration : {"always", "never"}) {
      EXPECT_EQ(plan(stage::ApplyMode::ModeApply, alteration).Message(), conflict) << alteration;
    }
  }
}

TEST_F(PagesWorkflowPlanTest, OnlyARegularFileBelowRealDirectoriesIsPlanned) {
  Mkdir(".github");
  Mkdir(".github/workflows");
  Mkdir(kPath);
  EXPECT_EQ(plan(stage::ApplyMode::ModePreview, "always").Message(),
            "pages workflow must be a regular file, not a directory or symlink");
  ASSERT_FALSE(files::removeEntry(root_, kPath));
  // The link's target holds exactly the right rendering, so the refusal can only come from the
  // link itself.
  dir_.WriteFile("elsewhere.yml", rendered());
  Symlink(dir_.Join("elsewhere.yml"), kPath);
  EXPECT_EQ(plan(stage::ApplyMode::ModePreview, "always").Message(),
            "pages workflow must be a regular file, not a directory or symlink");

  // Removed from the inside out, so each directory is empty when its turn comes.
  ASSERT_FALSE(files::removeEntry(root_, kPath));
  ASSERT_FALSE(files::removeEntry(root_, ".github/workflows"));
  ASSERT_FALSE(files::removeEntry(root_, ".github"));
  dir_.WriteFile(".github", "a file");
  EXPECT_EQ(plan(stage::ApplyMode::ModePreview, "always").Message(),
            "pages workflow parent \".github\" is not a directory");
}

TEST_F(PagesWorkflowPlanTest, TheBranchIsTheDeclaredOneOrTheDefaultEscapedForTheFilter) {
  ASSERT_FALSE(plan(stage::ApplyMode::ModePreview, "always"));
  EXPECT_EQ(prep.Branch, "main");
  EXPECT_THAT(prep.Content, HasSubstr("    branches:\n      - \"main\"\n"));
  ASSERT_FALSE(plan(stage::ApplyMode::ModePreview, "always", "release+1"));
  EXPECT_EQ(prep.Branch, "release+1");
  // In a branch filter "+" is a pattern character and needs a backslash, and the double-quoted
  // YAML string doubles that backslash. The file therefore reads "release\\+1", and the C++
  // literal doubles it once more.
  EXPECT_THAT(prep.Content, HasSubstr("      - \"release\\\\+1\"\n"));
  // The renderer's refusal is passed on without a prefix.
  EXPECT_EQ(plan(stage::ApplyMode::ModePreview, "always", "-bad").Message(), "unsafe workflow branch \"-bad\"");
}

TEST_F(PagesWorkflowPlanTest, ThePathReachesTheShellOnlyThroughItsVariable) {
  // A path the checks allow, written to break out of any script it were
  // spliced into.
  const std::string hostile = "site $(touch pwned) `id` \"q\" 'a';b";
  for (const char* generator : {"static", "hugo", "jekyll"}) {
    Result<std::string> content = swatch::PagesContent(generator, hostile, "main");
    ASSERT_TRUE(content.ok()) << generator << ": " << content.error().Message();
    // Parsing the text first means the checks see the values a YAML reader gets, not their quoted
    // spelling.
    Result<yaml::Document> doc = yaml::Parse(*content);
    ASSERT_TRUE(doc.ok()) << generator << ": " << doc.error().Message();
    Result<yaml::Value> value = yaml::DecodeValue(doc->Root());
    ASSERT_TRUE(value.ok());
    // Returns a pointer into `v`, or null when `v` is no mapping or lacks the key.
    auto member = [](const yaml::Value& v, const std::string& key) -> const yaml::Value* {
      const auto* map = std::get_if<yaml::Value::Mapping>(&v.data);
      if (!map) return nullptr;
      for (const auto& [k, item] : *map) {
        if (k == key) return &item;
      }
      return nullptr;
    };
    const yaml::Value* build = member(*member(*value, "jobs"), "build");
    ASSERT_TRUE(build) << generator;
    // The path must arrive unchanged as data in the job's environment.
    EXPECT_EQ(std::get<std::string>(member(*member(*build, "env"), "SITE_PATH")->data), hostile) << generator;
    size_t scripts = 0;
    for (const yaml::Value& step : std::get<yaml::Value::Sequence>(member(*build, "steps")->data)) {
      if (const yaml::Value* run = member(step, "run")) {
        ++scripts;
        const std::string& script = std::get<std::string>(run->data);
        // The word from the path must not appear in any script, which shows the path was not
        // pasted into one.
        EXPECT_EQ(script.find("pwned"), std::string::npos) << generator << ":\n" << script;
        // A shell does not run substitutions found in a variable's value, and the double quotes
        // keep a path with blanks as one argument.
        if (script.find("SITE_PATH") != std::string::npos) {
          EXPECT_THAT(script, HasSubstr("\"${SITE_PATH}\"")) << generator;
        }
      }
    }
    // The exact count keeps the loop from passing just because it found no scripts.
    EXPECT_EQ(scripts, std::string(generator) == "static" ? 0u : std::string(generator) == "hugo" ? 2u : 1u);
  }
}

}  // namespace
}  // namespace vestak::pages
