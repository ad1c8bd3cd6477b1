// Counting items and choosing the written form.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/output/document.hpp"
#include "internal/output/outcome_testing.hpp"
#include "internal/platform/word_table_testing.hpp"
#include "internal/platform/writer.hpp"
#include "test/support/pty.hpp"
#include "test/support/scoped_env.hpp"

namespace vestak::output {
namespace {

// Builds a row from the word a user reads. An unknown or empty word leaves the outcome unset, and
// "p" becomes the label that the expected reports show.
Item WithOutcome(std::string outcome) {
  Item it;
  it.Outcome = outcomeNamed(outcome);
  it.Provenance = "p";
  return it;
}

TEST(OutcomeWords, EveryOutcomeHasItsWordInReportOrder) {
  platform::ExpectExactDistinctWords(kOutcomeWords, {
                                                        {Outcome::NeedsAttention, "needs attention"},
                                                        {Outcome::Alteration, "alteration"},
                                                        {Outcome::Applied, "applied"},
                                                        {Outcome::Created, "created"},
                                                        {Outcome::Preserved, "preserved by policy"},
                                                        {Outcome::Excluded, "excluded"},
                                                        {Outcome::AlreadyMatches, "already matches"},
                                                    });
  EXPECT_EQ(OutcomeOrder(), (std::vector<std::string_view>{"needs attention", "alteration", "applied", "created",
                                                           "preserved by policy", "excluded", "already matches"}));
  // Lookup needs the complete word in its exact case: "preserved" is just the start of "preserved
  // by policy", and "Applied" differs by its capital.
  EXPECT_FALSE(kOutcomeWords.find("preserved").has_value());
  EXPECT_FALSE(kOutcomeWords.find("Applied").has_value());
}

TEST(CountTest, CountsEachOutcomeIntoItsCounter) {
  std::vector<Item> items;
  // Eleven rows, but the last two name no outcome, so the counters below add up to nine. Repeated
  // words show that a counter adds up instead of being set to one.
  for (const char* o : {"needs attention", "alteration", "alteration", "applied", "created", "preserved by policy",
                        "excluded", "excluded", "already matches", "something else", ""}) {
    items.push_back(WithOutcome(o));
  }
  Summary s = Count(items);
  EXPECT_EQ(s.Attention, 1);
  EXPECT_EQ(s.Alterations, 2);
  // One "applied" row and one "created" row share this counter.
  EXPECT_EQ(s.Applied, 2);
  EXPECT_EQ(s.Preserved, 1);
  EXPECT_EQ(s.Excluded, 2);
  EXPECT_EQ(s.Unchanged, 1);
  EXPECT_TRUE(Count({}).Zero());
}

// Records every write separately.
class RecordingWriter : public platform::Writer {
 public:
  Error Write(std::string_view data) override {
    // The data is copied and recorded before the failure is reported, so a failed write is still
    // listed.
    writes.emplace_back(data);
    return fail ? Error::New("disk full") : Error();
  }
  std::vector<std::string> writes;
  bool fail = false;
};

// The summary stays all zero, so the "1 applied" in the expected reports comes from counting the
// single row. The row has neither values nor a reason, which keeps its rendering to one line.
Document Sample() {
  Document doc;
  doc.Command = "alter";
  doc.Context = "o/r";
  doc.Items = {WithOutcome("applied")};
  doc.Items[0].Action = "update";
  return doc;
}

TEST(PrintTest, ChoosesTheFormByFormatAndQuiet) {
  // "update" reads "updated" here because the row's outcome is applied.
  const std::string concise =
      "vestak alter - o/r\n"
      "Results - confirmed changes only\n"
      "\n"
      "Applied\n"
      "  p: updated\n"
      "\n"
      "1 applied\n";
  struct {
    const char* format;
    bool quiet;
    std::string want;
  } cases[] = {
      {"plain", false, "plain rows, unchanged"},
      {"plain", true, "1 applied\n"},
      {"auto", false, concise},
      {"auto", true, "1 applied\n"},
      {"json", false, concise},  // any other format: the concise form
  };
  for (const auto& c : cases) {
    RecordingWriter out;
    // One writer serves as both streams, so a stray write to either of them would break the check
    // for a single write.
    Policy p = Policy::New(&out, &out, c.format, {WithQuiet(c.quiet)});
    EXPECT_TRUE(Print(p, "plain rows, unchanged", Sample()).ok());
    // An assertion, not an expectation: it ends the test before writes[0] is read from an empty
    // vector.
    ASSERT_EQ(out.writes.size(), 1u) << "one single write";
    EXPECT_EQ(out.writes[0], c.want) << c.format << " quiet=" << c.quiet;
  }
}

TEST(PrintTest, PlainRowsKeepLineFeedsAndTabsButEscapeOtherControls) {
  RecordingWriter out;
  Policy p = Policy::New(&out, &out, "plain");
  // The literal is split before "b" because a hex escape takes every hex digit that follows, and
  // "b" is one. The three bytes are U+202E, a mark that reverses text direction.
  ASSERT_TRUE(Print(p, "Fitted new\x1b[2Jdir\twith .vestak.yml\n\xe2\x80\xae" "b\n", Sample()).ok());
  ASSERT_EQ(out.writes.size(), 1u);
  EXPECT_EQ(out.writes[0], "Fitted new\\x1b[2Jdir\twith .vestak.yml\n\\u202eb\n");
}

TEST(PrintTest, ReturnsTheWriteError) {
  RecordingWriter out;
  // With the writer failing, Print must hand back the writer's own message and not swallow it.
  out.fail = true;
  Policy p = Policy::New(&out, &out, "auto");
  EXPECT_EQ(Print(p, "", Sample()).Message(), "disk full");
}

TEST(PrintTest, TerminalGetsTheRichReportUnlessQuiet) {
  testsupport::ScopedEnv env;
  env.Set("TERM", "xterm");
  // Forty columns is below the 60 that panel needs for a box, so the expected report has a bare
  // title line and no border.
  testsupport::PseudoTerminal pty(40);
  platform::FdWriter w(pty.fd());
  // A terminal turns each line feed into a carriage return and a line feed on output. Dropping
  // that carriage return lets the expected texts use plain line feeds; a lone one would be kept
  // and fail the comparison.
  auto written = [&] {
    std::string s = pty.ReadAvailable(), out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
      out.push_back(s[i]);
    }
    return out;
  };

  // Without colour the rich layout can be compared as plain text.
  Policy rich = Policy::New(&w, &w, "auto", {WithColor("never")});
  EXPECT_TRUE(Print(rich, "plain", Sample()).ok());
  EXPECT_EQ(written(),
            "vestak alter                         o/r\n"
            "[RESULTS] Confirmed changes only\n"
            "\n"
            "Results\n"
            "p: updated\n"
            "\n"
            "1 applied\n"
            "Details: `vestak alter --verbose`\n");

  // Colour is forced on here, yet the totals line carries no colour sequence.
  Policy quiet = Policy::New(&w, &w, "auto", {WithColor("always"), WithQuiet(true)});
  EXPECT_TRUE(Print(quiet, "plain", Sample()).ok());
  EXPECT_EQ(written(), "1 applied\n");

  // A quiet run on a capable terminal colours its concise headings.
  Document attention = Sample();
  // Changing the outcome alone also changes the verb: nothing was applied, so the row below reads
  // "update" and not "updated".
  attention.Items[0].Outcome = Outcome::NeedsAttention;
  EXPECT_TRUE(Print(quiet, "plain", attention).ok());
  EXPECT_EQ(written(), "\x1b[1;33mNeeds attention\x1b[0m\n  p: update\n\n1 need attention\n");
}

}  // namespace
}  // namespace vestak::output
