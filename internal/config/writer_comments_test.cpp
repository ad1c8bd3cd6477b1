/*
 * Exercises KeepUserComments first on hand-written texts, then on texts from RenderConfig, where
 * the result can be compared with the writer's own output. The rendered tests build a
 * configuration, render it, change one thing and render again. They look at both the merged text
 * and the dropped list, since a comment wrongly taken for the user's could surface in either.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/config/defaults.hpp"
#include "internal/config/load.hpp"
#include "internal/config/writer.hpp"
#include "internal/config/writer_comments.hpp"

namespace vestak::config {
namespace {

using ::testing::IsEmpty;

// `previous` and `rendered` are the inputs, `text` and `dropped` the expected results; `dropped`
// is compared in order.
struct commentCase {
  const char* name;
  std::string previous;
  std::string rendered;
  std::string text;
  std::vector<std::string> dropped;
};

// The lines "  enabled: true" under a and b carry the same text, and only the section part of the
// anchor sends both comments to b. In the wiki row the line changes from false to true, so its
// anchor is gone, while the comment before the unchanged license line stays. A dropped full-line
// comment keeps its indentation ("  # retired"); a dropped trailing one loses its leading blanks
// ("# off for now").
TEST(KeepUserCommentsTest, CommentsFollowTheirLinesOrAreNamedAsDropped) {
  const commentCase cases[] = {
      {"full-line and trailing comments stay with their lines",
       "# Fitted by vestak on 2026-01-01\n# mine\nlicense: MIT  # really\nswatches: []\n# the end\n",
       "# Refitted by vestak on 2026-02-02\nlicense: MIT\nswatches: []\n",
       "# Refitted by vestak on 2026-02-02\n# mine\nlicense: MIT  # really\nswatches: []\n# the end\n",
       {}},
      {"the same line in two sections is told apart by its section",
       "a:\n  enabled: true\nb:\n  # for b\n  enabled: true  # b too\n",
       "a:\n  enabled: true\nb:\n  enabled: true\n",
       "a:\n  enabled: true\nb:\n  # for b\n  enabled: true  # b too\n",
       {}},
      {"a comment whose line changed is dropped",
       "# keep it off\nlicense: MIT\nwiki: false  # off for now\n",
       "license: MIT\nwiki: true\n",
       "# keep it off\nlicense: MIT\nwiki: true\n",
       {"# off for now"}},
      {"a comment before a removed entry is dropped",
       "swatches:\n  # retired\n  - path: old.yml\n  - path: new.yml\n",
       "swatches:\n  - path: new.yml\n",
       "swatches:\n  - path: new.yml\n",
       {"  # retired"}},
      {"a hash inside a quoted value is not a comment",
       "description: \"a # b\"  # note\nname: 'x # y'\n",
       "description: \"a # b\"\nname: 'x # y'\n",
       "description: \"a # b\"  # note\nname: 'x # y'\n",
       {}},
      {"the writer's own comments are not copied twice",
       "# Model Context Protocol integrations are opt-in.\nmcp:\n  blender: true\n",
       "# Model Context Protocol integrations are opt-in.\nmcp:\n  blender: true\n",
       "# Model Context Protocol integrations are opt-in.\nmcp:\n  blender: true\n",
       {}},
  };
  for (const commentCase& c : cases) {
    commentedConfig kept = KeepUserComments(c.previous, c.rendered);
    EXPECT_EQ(kept.text, c.text) << c.name;
    EXPECT_EQ(kept.dropped, c.dropped) << c.name;
  }
}

// The writer's comments of the configuration as it was (here those of a
// section that a repair removed) are the writer's, not the user's.
TEST(KeepUserCommentsTest, TheWritersCommentsOfTheOldConfigurationAreNotTheUsers) {
  Result<Config> before = parseAndValidate("license: MIT\nmcp:\n  blender: true\nswatches: []\n", "config");
  ASSERT_TRUE(before.ok()) << before.error().Message();
  Result<std::string> previous = RenderConfig(*before, "2026-01-01", "Fitted");
  ASSERT_TRUE(previous.ok());
  Config after = *before;
  // The new text no longer has the comments of this section, so they can be known as the writer's
  // only by rendering the old configuration again, which KeepUserComments does.
  after.MCP.reset();
  Result<std::string> rendered = RenderConfig(after, "2026-02-02", "Refitted");
  ASSERT_TRUE(rendered.ok());
  commentedConfig kept = KeepUserComments(*previous, *rendered);
  EXPECT_EQ(kept.text, *rendered);
  EXPECT_THAT(kept.dropped, IsEmpty());
}

// A file that `fit` wrote holds only the writer's comments: refitted, it
// comes out exactly as the writer renders it, with nothing to keep aside.
TEST(KeepUserCommentsTest, AFittedFileRefittedGainsAndLosesNoComment) {
  Result<Config> fitted = DefaultConfig("MIT");
  ASSERT_TRUE(fitted.ok()) << fitted.error().Message();
  Result<std::string> previous = RenderConfig(*fitted, "2026-01-01", "Initially fitted");
  ASSERT_TRUE(previous.ok());
  Config refitted = *fitted;
  // Changing the license alters its line and thus its anchor; a writer's comment there that was
  // mistaken for the user's would end up in `dropped`.
  refitted.License = "Apache-2.0";
  Result<std::string> rendered = RenderConfig(refitted, "2026-02-02", "Refitted");
  ASSERT_TRUE(rendered.ok());
  commentedConfig kept = KeepUserComments(*previous, *rendered);
  EXPECT_EQ(kept.text, *rendered);
  EXPECT_THAT(kept.dropped, IsEmpty());
}

// The examples the writer puts in place of an empty variables list belong
// to the empty list: declared below them, the list comes out without them;
// emptied again, it gets them back once.
TEST(KeepUserCommentsTest, TheVariablesExamplesStayOnlyWhileTheListIsEmpty) {
  Result<Config> fitted = DefaultConfig("MIT");
  ASSERT_TRUE(fitted.ok()) << fitted.error().Message();
  Result<std::string> empty = RenderConfig(*fitted, "", "Fitted");
  ASSERT_TRUE(empty.ok());
  const std::string examplesEnd = "#     value: \"\"\n";
  // A missing marker would make find return npos, and adding the length below would wrap to a
  // wrong insert position.
  ASSERT_NE(empty->find(examplesEnd), std::string::npos);
  std::string declared = *empty;
  declared.insert(declared.find(examplesEnd) + examplesEnd.size(),
                  "# the region we deploy to\nvariables:\n  - name: REGION\n    value: \"eu\"\n");
  Config withVariable = *fitted;
  withVariable.Variables.push_back(model::VariableEntry{"REGION", "eu"});
  Result<std::string> rendered = RenderConfig(withVariable, "", "Fitted");
  ASSERT_TRUE(rendered.ok());

  commentedConfig kept = KeepUserComments(declared, *rendered);
  // These texts belong to the examples. The old configuration has a variable, so they are
  // recognised only by the extra rendering with an emptied list.
  EXPECT_THAT(kept.text, ::testing::Not(::testing::HasSubstr("DEPLOY_REGION")));
  EXPECT_THAT(kept.text, ::testing::Not(::testing::HasSubstr("# Repository Actions variables")));
  EXPECT_THAT(kept.text, ::testing::HasSubstr("# the region we deploy to\nvariables:\n  - name: REGION\n"));
  EXPECT_THAT(kept.dropped, IsEmpty());

  // The way back: the "variables:" line has no counterpart in the empty rendering, so the user's
  // comment is dropped, and equality with `*empty` shows that the examples are not doubled.
  commentedConfig emptied = KeepUserComments(kept.text, *empty);
  EXPECT_EQ(emptied.text, *empty);
  EXPECT_THAT(emptied.dropped, ::testing::ElementsAre("# the region we deploy to"));
}

}  // namespace
}  // namespace vestak::config
