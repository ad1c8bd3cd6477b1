/*
 * Checks what a wiki import adds to a report in its three situations: previewed, stopped halfway
 * and completed. One shared plan feeds them, and each test sets the flags that tell the situations
 * apart. The structured items, the plain text, the guidance and the summary counts are compared
 * separately, because they are built separately and could drift apart.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/output/outcome_testing.hpp"
#include "internal/wiki/wiki_stage.hpp"

namespace vestak::wiki {
namespace {

// Three files are new, one replaces different content and "wiki/Same.md" is equal before and
// after. Each call returns a fresh plan, so a test may change its flags freely.
std::shared_ptr<wikiImportPlan> Plan() {
  auto p = std::make_shared<wikiImportPlan>();
  p->Head = std::string(40, 'a');
  p->Files = {{"wiki/A.md", {}, wikiState("a", 0644), false},
              {"wiki/B.md", {}, wikiState("b", 0644), false},
              {"wiki/Home.md", wikiState("old", 0644), wikiState("new", 0644), false},
              {"wiki/Same.md", wikiState("same", 0644), wikiState("same", 0644), false},
              {"wiki/.vestak-wiki-base", {}, wikiState("x\n", 0644), false}};
  return p;
}

// Flattens each item to one line with single spaces between its fields, so empty fields leave
// their spaces behind.
std::vector<std::string> Rows(const stage::ExecuteResult& r) {
  std::vector<std::string> out;
  for (const auto& i : r.Report.Items)
    out.push_back(i.Domain + " " + i.Action + " " + i.Name + " " + std::string(output::outcomeText(i.Outcome)));
  return out;
}

TEST(WikiImportReporting, APreviewListsEveryChangedPageAndNoRecoveryStep) {
  wikiRun run;
  run.importPlan = Plan();
  stage::ExecuteResult r;
  // An item from an earlier stage: it must survive in first place and be counted again in the
  // summary. With its three names empty, it prints as three spaces and the outcome.
  r.Report.Items.push_back({});
  r.Report.Items.back().Outcome = output::Outcome::AlreadyMatches;
  appendWikiImportReporting(r, &run, stage::ApplyMode::ModePreview);
  EXPECT_THAT(Rows(r), ::testing::ElementsAre("   already matches", "Wiki import wiki/A.md alteration",
                                              "Wiki import wiki/B.md alteration",
                                              "Wiki replace with backup wiki/Home.md alteration",
                                              "Wiki import wiki/.vestak-wiki-base alteration"));
  EXPECT_EQ(r.PlainText,
            "would import: wiki/A.md\nwould import: wiki/B.md\nwould replace with backup: wiki/Home.md\n"
            "would import: wiki/.vestak-wiki-base\n");
  EXPECT_TRUE(r.Report.Guidance.empty());
  // Five planned files give four alterations, as the unchanged page gets no row; the earlier item
  // makes up the one unchanged.
  EXPECT_EQ(r.Report.Summary.Alterations, 4);
  EXPECT_EQ(r.Report.Summary.Unchanged, 1);
}

TEST(WikiImportReporting, AStoppedImportListsWhatItInstalledAndWhereTheRecoveryDataIs) {
  wikiRun run;
  run.enabledViaAPI = true;
  run.importPlan = Plan();
  // Only this file was put in place before the stop, so an applying run lists it alone and leaves
  // the rest of the plan out.
  run.importPlan->Files[0].Installed = true;
  run.importPlan->location = "/p/.git/vestak/wiki-imports/import-X";
  stage::ExecuteResult r;
  appendWikiImportReporting(r, &run, stage::ApplyMode::ModeApply);
  EXPECT_THAT(Rows(r), ::testing::ElementsAre("Repository set has wiki applied", "Wiki import wiki/A.md applied"));
  EXPECT_EQ(r.PlainText,
            "set: repository.has_wiki = true\nimport: wiki/A.md\nWiki recovery state and backups: "
            "\"/p/.git/vestak/wiki-imports/import-X\". Keep these files. Run vestak alter to resume the pinned import.\n");
  ASSERT_EQ(r.Report.Guidance.size(), 1u);
  // The two are the wiki being switched on and the one installed page.
  EXPECT_EQ(r.Report.Summary.Applied, 2);

  // Completion turns the advice to resume into a note on where the backups remain. The new result
  // keeps the first call's guidance out of the count.
  run.importPlan->Complete = true;
  stage::ExecuteResult done;
  appendWikiImportReporting(done, &run, stage::ApplyMode::ModeRecut);
  ASSERT_EQ(done.Report.Guidance.size(), 1u);
  EXPECT_EQ(done.Report.Guidance[0].Text, "Wiki adoption completed. Backups remain at \"/p/.git/vestak/wiki-imports/import-X\".");
}

}  // namespace
}  // namespace vestak::wiki
