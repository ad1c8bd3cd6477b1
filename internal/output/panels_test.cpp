// Result panels of the rich report: boxing rules, rows, details section.

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "internal/output/outcome_testing.hpp"
#include "internal/output/render.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::output {
namespace {

// The expected texts hold ASCII boxes and "->", so this fixture forces LC_ALL to "C" around each
// test. Policy::New reads the locale when At builds a policy, which is why the variable has to be
// set before a test body runs.
class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    const char* lc = std::getenv("LC_ALL");
    if (lc) savedLC_ = lc;
    // Tells an unset variable from one set to an empty text. savedLC_ is empty in both cases, yet
    // TearDown must unset the first and restore the second.
    hadLC_ = lc != nullptr;
    setenv("LC_ALL", "C", 1);  // ASCII boxes and arrows
  }
  void TearDown() override {
    if (hadLC_) {
      setenv("LC_ALL", savedLC_.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  // New starts from the default width of 80, and WithWidth then replaces it in a copy. The string
  // writer is no terminal, so Rich() is false and no colour codes enter the compared text,
  // whatever palette number a test passes.
  Policy At(int width, bool verbose = false) {
    return Policy::New(&w_, &w_, "auto", {WithVerbose(verbose)}).WithWidth(width);
  }
  // Sets only the fields that most rows need. Category, Reason, Domain and AfterItems keep their
  // defaults until a test assigns them on the returned item.
  static Item Make(std::string name, std::string provenance, std::string outcome, std::string action,
                   std::string before = "", std::string after = "") {
    Item it;
    it.Name = std::move(name);
    it.Provenance = std::move(provenance);
    it.Outcome = outcomeNamed(outcome);
    it.Action = std::move(action);
    it.Before = std::move(before);
    it.After = std::move(after);
    return it;
  }

  // Policies keep a pointer to this writer, so it has to outlive them. The render functions put
  // their text into the string a test passes in, so no test reads w_ itself.
  platform::StringWriter w_;
  std::string savedLC_;
  bool hadLC_ = false;
};

// A box line spends four columns on "| " and " |", which leaves 56 of the 60 columns for text. The
// body is padded to that width so the right border lines up.
TEST_F(PanelTest, BoxedAtSixtyWhenLinesFit) {
  std::string out;
  render::panel(At(60), out, "Next", "Run it.", "5");
  EXPECT_EQ(out,
            "+- Next ---------------------------------------------------+\n"
            "| Run it.                                                  |\n"
            "+----------------------------------------------------------+\n");
}

TEST_F(PanelTest, EmptyBodyGivesOneEmptyBoxedLine) {
  std::string out;
  render::panel(At(60), out, "T", "", "");
  EXPECT_EQ(out,
            "+- T ------------------------------------------------------+\n"
            "|                                                          |\n"
            "+----------------------------------------------------------+\n");
}

TEST_F(PanelTest, UnboxedWhenTitleOrLinesDoNotFit) {
  // 55 characters plus the 6 columns of border and spacing make 61, one more than the 60-column
  // console.
  const std::string title55(55, 'T');
  struct {
    int width;
    std::string title;
    std::string body;
  } cases[] = {
      {59, "Next", "short"},                   // console too narrow
      {60, title55, "short"},                  // title + 6 wider than the console
      {60, "Next", std::string(57, 'x')},      // a line wider than width - 4
      {80, "Next", "a\tb"},                    // a tab
      {80, "Next", "step\n    git status"},    // a code line
  };
  for (const auto& c : cases) {
    std::string out;
    render::panel(At(c.width), out, c.title, c.body, "5");
    // The unboxed form is the title, the body and a newline, with the body unchanged: the tab and
    // the four-space indent come through as given.
    EXPECT_EQ(out, c.title + "\n" + c.body + "\n") << c.width << " " << c.title;
  }
  std::string out;
  // 56 characters plus 4 border columns make exactly 60. Together with the 57-character case
  // above, this pins both sides of the limit.
  render::panel(At(60), out, "Next", std::string(56, 'x'), "5");
  EXPECT_EQ(out.substr(0, 2), "+-") << "a line of exactly width - 4 still fits";
}

// A full line here takes 2 columns of indent, five entries of 8, four ", " and a closing comma: 2
// + 40 + 8 + 1 = 51. One more entry with its space and comma would need 61 columns, past the limit
// of 56, so the break comes after the fifth.
TEST_F(PanelTest, ValueListsWrapAfterACommaWithinTheInnerWidth) {
  Item it = Make("tags", "repository.topics", "alteration", "set");
  // The zero-padded number keeps each entry at 8 characters, so the first two lines break after
  // the same number of entries.
  for (int i = 1; i <= 12; ++i) it.AfterItems.push_back(fmt::format("entry-{:02}", i));
  std::string out;
  render::terminalItem(At(56), out, 0, it);
  EXPECT_EQ(out,
            "tags\n"
            "  entry-01, entry-02, entry-03, entry-04, entry-05,\n"
            "  entry-06, entry-07, entry-08, entry-09, entry-10,\n"
            "  entry-11, entry-12\n");
}

// A concise row is labelled from the item's name, with "Policy: " in front for the policy
// category, while a verbose row shows the provenance. The value part depends on Before and After:
// an arrow when both are set and differ, one value when they are equal or Before is empty, and
// only the verb when there is no value.
TEST_F(PanelTest, RowLabelsVerbsAndValues) {
  Item policyRow = Make("allowed actions", "actions.allowed_actions", "alteration", "set", "", "selected");
  policyRow.Category = Section::Policy;
  Item settingsRow = Make("has issues", "repository.has_issues", "alteration", "set", "", "true");
  settingsRow.Category = Section::Settings;
  Item https = Make("https enforced", "pages.https_enforced", "applied", "set", "false", "true");
  Item same = Make("has wiki", "repository.has_wiki", "already matches", "match", "true", "true");
  // The outcome says "already matches", yet the two values differ. The arrow must still appear, so
  // it follows from the values and not from the outcome.
  Item differs = Make("has wiki", "repository.has_wiki", "already matches", "match", "true", "false");
  Item copied = Make("README.md", "README.md", "applied", "copy");
  // Equal values alone would give "enforcement = active". The reapply action adds its verb, so the
  // row still shows that something would be done.
  Item reapply = Make("enforcement", "ruleset.enforcement", "alteration", "reapply", "active", "active");
  Item reason = Make("LICENSE", "LICENSE", "needs attention", "skip");
  reason.Reason = "conflicting licence";
  // With neither name nor provenance the label is empty, but the separator and the verb are still
  // written.
  Item nameless = Make("", "", "created", "create");
  struct {
    Item item;
    bool verbose;
    const char* want;
  } cases[] = {
      {policyRow, false, "Policy: allowed actions = selected\n"},
      {policyRow, true, "actions.allowed_actions = selected\n"},
      {settingsRow, false, "has issues = true\n"},
      {https, false, "HTTPS enforcement = false -> true\n"},
      {https, true, "pages.https_enforced = false -> true\n"},
      {same, false, "has wiki = true\n"},
      {differs, false, "has wiki = true -> false\n"},
      {copied, false, "README.md: copied\n"},
      {reapply, false, "enforcement: would reapply = active\n"},
      {reason, false, "LICENSE: skip\n  conflicting licence\n"},
      {nameless, false, ": created\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    // 76 is the text width inside an 80-column box (80 - 4). These rows all fit, so the table
    // tests wording and not wrapping.
    render::terminalItem(At(76, c.verbose), out, 0, c.item);
    EXPECT_EQ(out, c.want);
  }
}

// The label has 43 characters and the value 27, so with " = " a single line would need 73 columns
// and only 56 are available. The value moves below the label, indented by two, and the "=" is
// dropped.
TEST_F(PanelTest, LongLabelPutsTheValueOnItsOwnLine) {
  Item it = Make("a very long setting name that fills the row", "x", "alteration", "set", "before-value",
                 "after-value");
  std::string out;
  render::terminalItem(At(56), out, 0, it);
  EXPECT_EQ(out,
            "a very long setting name that fills the row\n"
            "  before-value -> after-value\n");
}

// The value of 90 characters can't fit the 76 text columns, and one such line would cost the whole
// panel its box. The row is therefore replaced by a short reference and written in full below the
// box. The item has no name, so the reference uses its position, 3, and the details show its
// provenance.
TEST_F(PanelTest, TooWideRowMovesToDetailsNamedByPosition) {
  std::vector<Item> items = {
      Make("a", "a", "alteration", "update"),
      Make("b", "b", "alteration", "update"),
      Make("", "variable.LONG", "alteration", "set", "", std::string(90, 'z')),
  };
  std::string out;
  render::resultPanel(At(80), out, "Results", items, "6", false);
  EXPECT_EQ(out,
            "+- Results --------------------------------------------------------------------+\n"
            "| Proposed                                                                     |\n"
            "| a: would update                                                              |\n"
            "| b: would update                                                              |\n"
            "| Result 3 (details below)                                                     |\n"
            "+------------------------------------------------------------------------------+\n"
            "Results details\n"
            "Result 3\n"
            "variable.LONG\n"
            "  " + std::string(90, 'z') + "\n"
            "\n"
            "\n");
}

// At 59 columns a panel has no box to protect, so the 72-column value line (2 of indent plus 70)
// stays in place and no details section follows.
TEST_F(PanelTest, NarrowConsoleKeepsWideRowsInline) {
  std::vector<Item> items = {Make("LONG", "variable.LONG", "alteration", "set", "", std::string(70, 'z'))};
  std::string out;
  render::resultPanel(At(59), out, "Results", items, "6", true);
  EXPECT_EQ(out, "Results\nLONG\n  " + std::string(70, 'z') + "\n\n");
}

// The items arrive with ranks 6, 5, 5 and 0 and must come out as 0, 5, 5, 6, each status under its
// own heading. A reason is written once as a line above its rows. Width 59 avoids the box, so the
// text can be compared without padding.
TEST_F(PanelTest, VerbosePanelsSortByRankAndGroupReasons) {
  std::vector<Item> items = {
      Make("", "z.txt", "excluded", "exclude"),
      Make("", "b.txt", "preserved by policy", "preserve"),
      Make("", "a.txt", "preserved by policy", "preserve"),
      Make("", "c.txt", "alteration", "update"),
  };
  // Make takes no reason, so the reasons are added by index and must follow the order of the list
  // above.
  items[0].Reason = "mode never";
  items[1].Reason = "first-fit, exists";
  items[2].Reason = "enforced by owner";
  std::string out;
  render::resultPanel(At(59, true), out, "Files", items, "6", false);
  EXPECT_EQ(out,
            "Files\n"
            "Proposed\n"
            "c.txt: would update\n"
            "\n"
            "Preserved\n"
            "enforced by owner:\n"
            "a.txt\n"
            "first-fit, exists:\n"
            "b.txt\n"
            "\n"
            "Excluded\n"
            "mode never:\n"
            "z.txt\n"
            "\n");
}

// The domain checks build on one item step by step: with nothing set the domain is "Results", a
// Domain text replaces that, and a Category wins even while Domain is still set.
TEST(ClassifyTest, DomainRankAndStatus) {
  Item it;
  EXPECT_EQ(render::terminalDomain(it), "Results");
  it.Domain = "Repository";
  EXPECT_EQ(render::terminalDomain(it), "Repository");
  it.Category = Section::Security;
  EXPECT_EQ(render::terminalDomain(it), "Security");

  // The outcome alone doesn't fix the rank: "applied" gives 1 with "copy" but 3 with "reapply". An
  // empty outcome shares the last rank, 7, with "needs attention" but has an empty status.
  struct {
    const char* outcome;
    const char* action;
    int rank;
    const char* status;
  } cases[] = {
      {"alteration", "set", 0, "Proposed"},
      {"applied", "copy", 1, "Applied"},
      {"created", "create", 2, "Created"},
      {"applied", "reapply", 3, "Reapply requests"},
      {"already matches", "match", 4, "Already matches"},
      {"preserved by policy", "preserve", 5, "Preserved"},
      {"excluded", "exclude", 6, "Excluded"},
      {"needs attention", "skip", 7, "Needs attention"},
      {"", "", 7, ""},
  };
  for (const auto& c : cases) {
    Item row;
    row.Outcome = outcomeNamed(c.outcome);
    row.Action = c.action;
    EXPECT_EQ(render::terminalRank(row), c.rank) << c.outcome;
    EXPECT_EQ(render::terminalStatus(row), c.status) << c.outcome;
  }
}

}  // namespace
}  // namespace vestak::output
