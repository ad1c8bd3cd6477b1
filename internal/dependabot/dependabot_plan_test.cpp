/*
 * Checks the Dependabot decisions without touching a disk: snapshots are filled in by hand and
 * given to the planner together with the real catalogue bodies, and the plan is compared with
 * exact bytes or an exact conflict reason. The bodies are rendered once and shared between the
 * tests and the case table. The tests for file rows, conflict rows and report guidance build their
 * plans, errors and rows directly, so a planner failure doesn't spread to them.
 */
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/dependabot/dependabot_plan.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::dependabot {
namespace {

using ::testing::HasSubstr;
using K = dependabotDestinationKind;
using O = dependabotOutcome;

// Renders on the first call and keeps the result for the process. The case table calls this while
// GoogleTest generates the parameters, before a test runs, so a per-test fixture would come too
// late.
const dependabotBodies& bodies() {
  static const dependabotBodies b = [] {
    Result<dependabotBodies> r = renderDependabotBodies();
    // The message is streamed only when the expectation fails, so error() isn't called on a good
    // result.
    EXPECT_TRUE(r.ok()) << r.error().Message();
    // After a failed render the callers still get a valid reference, to empty bodies, rather than
    // a dereferenced error.
    return r.ok() ? *r : dependabotBodies{};
  }();
  return b;
}

// The line feed is part of what makes a file owned: the MarkerWithoutLineEnd case uses the same
// text without it and expects a foreign file.
const std::string kMarker = "# Managed by Vestak: .github/dependabot.yml\n";

// Puts a carriage return before each line feed, so "a\nb\n" becomes "a\r\nb\r\n". The input has to
// be LF-only, since "a\r\n" would become "a\r\r\n".
std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Root and parent exist with default identities, while the two file entries have none, so a case
// rests on kinds and content alone. The alternate gets no content even when it is regular, as its
// mere presence is what the cases test.
dependabotSnapshot snapshotWith(K kind, std::optional<std::string> content = std::nullopt, K alternate = K::missing) {
  dependabotSnapshot s;
  s.Root = {".", true, platform::FileInfo{}};
  s.Parent = {".github", true, platform::FileInfo{}};
  s.Alternate = {".github/dependabot.yaml", alternate, std::nullopt, std::nullopt};
  s.Destination = {".github/dependabot.yml", kind, std::move(content), std::nullopt};
  return s;
}

// Leaving out `go` and passing false both give GoEnabled false; they differ in GoDeclared, which
// is what separates MissingGoUndeclared (enabled body) from MissingGoFalse (disabled body). The
// mode goes through the word lookup so that a case can pass a word outside the vocabulary, such as
// "Always".
dependabotSelection selected(const char* alteration, std::optional<bool> go = std::nullopt) {
  return dependabotSelection{true, swatch::kAlterationModeWords.find(alteration), go.has_value(), go.value_or(false)};
}

// Pins the byte sizes so that a catalogue edit which changes a length is noticed here. The order
// of the legacy bodies matters too, because other tests index 0 for Go enabled and 1 for Go
// disabled.
TEST(DependabotBodies, AreTheCatalogueFilesAndTheirLegacyForms) {
  EXPECT_EQ(bodies().enabled.size(), 520u);
  EXPECT_EQ(bodies().disabled.size(), 341u);
  ASSERT_EQ(bodies().legacy.size(), 2u);
  EXPECT_EQ(bodies().legacy[0].Content.size(), 353u);
  EXPECT_TRUE(bodies().legacy[0].GoEnabled);
  EXPECT_EQ(bodies().legacy[1].Content.size(), 269u);
  EXPECT_FALSE(bodies().legacy[1].GoEnabled);
  EXPECT_THAT(bodies().enabled, HasSubstr("gomod"));
  EXPECT_THAT(bodies().disabled, ::testing::Not(HasSubstr("gomod")));
}

// One planner case. The outcome notRequested stands both for a plan that does nothing and for a
// refusal; an empty bodyOrReason means the first, a reason text the second.
struct PlanCase {
  const char* name;
  dependabotSelection selection;
  dependabotSnapshot snapshot;
  O outcome;
  // The body after the marker for a built plan; the conflict reason else.
  std::string bodyOrReason;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of a raw
// byte dump of the struct.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class PlanDependabotTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanDependabotTest, Decides) {
  const PlanCase& c = GetParam();
  Result<dependabotPlan> plan = planDependabot(c.selection, c.snapshot, bodies());
  // Expected outputs start with the '#' of the marker line, so non-empty text with another first
  // character is a conflict reason. For example, "the destination is a symlink" enters this
  // branch, while NotConfigured, with its empty text, goes on below.
  if (c.outcome == O::notRequested && !c.bodyOrReason.empty() && c.bodyOrReason[0] != '#') {
    ASSERT_FALSE(plan.ok());
    const auto* conflict = plan.error().As<dependabotConflictError>();
    ASSERT_NE(conflict, nullptr) << plan.error().Message();
    EXPECT_EQ(conflict->Reason(), c.bodyOrReason);
    EXPECT_EQ(plan.error().Message(), "dependabot destination \".github/dependabot.yml\" conflicts: " + c.bodyOrReason);
    return;
  }
  ASSERT_TRUE(plan.ok()) << plan.error().Message();
  EXPECT_EQ(plan->Outcome, c.outcome);
  // Neither outcome has anything to publish, so the plan must not claim a Go state or carry
  // output.
  if (c.outcome == O::notRequested || c.outcome == O::foreign) {
    EXPECT_FALSE(plan->GoKnown);
    EXPECT_EQ(plan->Output, "");
    return;
  }
  // An unchanged plan is checked here as well: it still carries the full expected bytes, although
  // nothing needs writing.
  EXPECT_TRUE(plan->GoKnown);
  EXPECT_EQ(plan->Output, c.bodyOrReason);
  // The expected Go state is read off the expected bytes: "gomod" occurs in the enabled body and
  // not in the disabled one, as the bodies test confirms.
  EXPECT_EQ(plan->GoEnabled, c.bodyOrReason.find("gomod") != std::string::npos);
}

// Several cases fix an order of precedence. NeverWithALink shows that the mode is settled before
// the destination is judged, and AlternateFile that an alternate entry causes a refusal even
// beside an owned, current file.
std::vector<PlanCase> planCases() {
  const std::string on = kMarker + bodies().enabled;
  const std::string off = kMarker + bodies().disabled;
  // Owned by its marker but equal to no known body, so the content can't tell the Go state. With
  // Go undeclared the plan is refused; with Go declared the file is replaced by the body of that
  // state.
  const std::string edited = kMarker + "version: 2\nupdates: []\n";
  return {
      {"NotConfigured", dependabotSelection{}, snapshotWith(K::symlink), O::notRequested, ""},
      {"NeverWithALink", selected("never"), snapshotWith(K::symlink), O::notRequested, ""},
      {"CapitalisedWordIsInvalid", selected("Always"), snapshotWith(K::missing), O::notRequested,
       "the alteration mode is invalid"},
      {"AlternateFile", selected("always"), snapshotWith(K::regular, on, K::regular), O::notRequested,
       "the alternate .github/dependabot.yaml entry exists"},
      {"AlternateLinkBesideMissing", selected("always"), snapshotWith(K::missing, std::nullopt, K::symlink),
       O::notRequested, "the alternate .github/dependabot.yaml entry exists"},
      {"MissingGoUndeclared", selected("first-fit"), snapshotWith(K::missing), O::create, on},
      {"MissingGoFalse", selected("always", false), snapshotWith(K::missing), O::create, off},
      {"LegacyDisabledGoUndeclared", selected("always"), snapshotWith(K::regular, kMarker + bodies().legacy[1].Content),
       O::replace, off},
      {"LegacyEnabledWithCRLFMarker", selected("first-fit"),
       snapshotWith(K::regular, "# Managed by Vestak: .github/dependabot.yml\r\n" + bodies().legacy[0].Content),
       O::replace, on},
      {"HandEditedGoUndeclared", selected("always"), snapshotWith(K::regular, edited), O::notRequested,
       "the owned content does not identify one canonical Go state"},
      {"HandEditedGoDeclared", selected("always", true), snapshotWith(K::regular, edited), O::replace, on},
      {"OwnedAndCurrent", selected("first-fit"), snapshotWith(K::regular, off), O::unchanged, off},
      {"OwnedWithCRLFIsRewritten", selected("always"), snapshotWith(K::regular, crlf(on)), O::replace, on},
      {"MarkerOnlyGoUndeclared", selected("always"), snapshotWith(K::regular, kMarker), O::notRequested,
       "the owned content does not identify one canonical Go state"},
      {"MarkerOnlyGoDeclared", selected("always", false), snapshotWith(K::regular, kMarker), O::replace, off},
      {"MarkerWithoutLineEnd", selected("always"),
       snapshotWith(K::regular, "# Managed by Vestak: .github/dependabot.yml"), O::foreign, ""},
      {"MarkerOnSecondLine", selected("always"), snapshotWith(K::regular, "\n" + on), O::foreign, ""},
      {"EmptyFile", selected("always"), snapshotWith(K::regular, ""), O::foreign, ""},
      {"Symlink", selected("always"), snapshotWith(K::symlink), O::notRequested, "the destination is a symlink"},
      {"Directory", selected("always"), snapshotWith(K::directory), O::notRequested, "the destination is a directory"},
      {"Device", selected("always"), snapshotWith(K::other), O::notRequested, "the destination is not a regular file"},
  };
}

// GoogleTest builds the test names from these, so each case name has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlanDependabotTest, ::testing::ValuesIn(planCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecogniseDependabotState, ABodyMatchingBothStatesIsNotRecognised) {
  dependabotBodies same = bodies();
  // The entry keeps GoEnabled true, so the disabled body now matches one body of each state and
  // the answer must be none.
  same.legacy[0].Content = same.disabled;  // a legacy enabled body equal to the disabled one
  EXPECT_EQ(recogniseDependabotState(kMarker + same.disabled, same), std::nullopt);
  EXPECT_EQ(recogniseDependabotState(kMarker + bodies().disabled, bodies()), std::optional<bool>(false));
  // The marker line ends in LF and the body in CR LF, so the two line endings are accepted
  // independently of each other.
  EXPECT_EQ(recogniseDependabotState(kMarker + crlf(bodies().enabled), bodies()), std::optional<bool>(true));
}

// The last case casts 9, which is no enumerator but is representable in the enum's uint8_t, to
// reach the conflict row for an invalid outcome.
TEST(DependabotResult, WordsEachOutcome) {
  struct Case {
    O outcome;
    stage::SwatchResult row;
  } cases[] = {
      {O::notRequested, {".github/dependabot.yml", stage::SwatchCategory::Skipped, stage::NamedReason::NotConfigured}},
      {O::foreign, {".github/dependabot.yml", stage::SwatchCategory::Skipped, stage::NamedReason::NotOwned}},
      {O::unchanged, {".github/dependabot.yml", stage::SwatchCategory::NoChange, {}}},
      {O::create, {".github/dependabot.yml", stage::SwatchCategory::WouldCopy, {}}},
      {O::replace, {".github/dependabot.yml", stage::SwatchCategory::WouldOverwrite, {}}},
      {static_cast<O>(9),
       {".github/dependabot.yml", stage::SwatchCategory::Conflict,
        stage::SwatchReason::Text("the Dependabot plan has an invalid outcome")}},
  };
  for (const Case& c : cases) {
    dependabotPlan plan;
    plan.Outcome = c.outcome;
    EXPECT_EQ(dependabotResult(plan), c.row);
  }
}

// The conflict is wrapped first, to prove that it is found beneath the wrapper and that the row
// holds the bare reason without "publishing: ".
TEST(DependabotConflictResult, MakesARowOnlyForConflicts) {
  stage::SwatchResult row;
  EXPECT_TRUE(
      dependabotConflictResult(Error::Wrap("publishing: ", dependabotConflict("the destination is a symlink")), row));
  EXPECT_EQ(row, (stage::SwatchResult{".github/dependabot.yml", stage::SwatchCategory::Conflict,
                                      stage::SwatchReason::Text("the destination is a symlink")}));
  EXPECT_FALSE(dependabotConflictResult(Error::New("disk full"), row));
  // The row still held the conflict of the call before, so equality with a default row shows that
  // a refusal to convert also clears it.
  EXPECT_EQ(row, stage::SwatchResult{});
}

// Puts an unrelated README row before the row under test, so the Dependabot row has to be found by
// its path. Each guidance becomes "<kind number>:<text>", which lets one string comparison cover
// both.
std::vector<std::string> guidanceFor(const stage::SwatchResult& row, const dependabotPlan* plan) {
  stage::ExecuteResult result;
  appendDependabotReporting(result, {stage::SwatchResult{"README.md", stage::SwatchCategory::WouldCopy, {}}, row},
                            plan);
  std::vector<std::string> texts;
  for (const output::Guidance& g : result.Report.Guidance) {
    texts.push_back(std::to_string(static_cast<int>(g.Kind)) + ":" + g.Text);
  }
  return texts;
}

// Both plans know their Go state and differ in GoEnabled, which decides whether `gomod` is named
// among the ecosystems.
TEST(AppendDependabotReporting, AddsTheGuidanceOfTheRow) {
  dependabotPlan off;
  off.GoKnown = true;
  dependabotPlan on = off;
  on.GoEnabled = true;
  const std::string path = ".github/dependabot.yml";
  EXPECT_THAT(guidanceFor({path, stage::SwatchCategory::WouldCopy, {}}, &on),
              ::testing::ElementsAre("2:The selected Dependabot ecosystems are `github-actions`, `gomod`, and `nix`."));
  EXPECT_THAT(guidanceFor({path, stage::SwatchCategory::WouldOverwrite, {}}, &off),
              ::testing::ElementsAre("2:The selected Dependabot ecosystems are `github-actions` and `nix`.",
                                     "0:Vestak replaces the complete Dependabot file. Custom schedules, groups, "
                                     "registries, comments, and other custom fields are not retained."));
  std::vector<std::string> foreign =
      guidanceFor({path, stage::SwatchCategory::Skipped, stage::NamedReason::NotOwned}, &off);
  // Stops the test before foreign[0] is read from an empty list.
  ASSERT_EQ(foreign.size(), 1u);
  // Seven line feeds mean eight lines; together with the first and last words this pins the shape
  // without repeating the whole text.
  EXPECT_EQ(std::count(foreign[0].begin(), foreign[0].end(), '\n'), 7);
  EXPECT_THAT(foreign[0], ::testing::StartsWith("1:Optional: adopt Vestak's Dependabot templates.\n"));
  EXPECT_THAT(foreign[0], ::testing::EndsWith("run `vestak alter` only after approval."));
  EXPECT_THAT(guidanceFor({path, stage::SwatchCategory::Skipped, stage::NamedReason::NotConfigured}, &off),
              ::testing::IsEmpty());
  // A failed run has no plan: only the conflict remedies can appear.
  EXPECT_THAT(guidanceFor({path, stage::SwatchCategory::Conflict,
                           stage::SwatchReason::Text("the alternate .github/dependabot.yaml entry exists")},
                          nullptr),
              ::testing::ElementsAre("0:Resolve `.github/dependabot.yaml`, then run `vestak baste` again."));
  EXPECT_THAT(guidanceFor({path, stage::SwatchCategory::Conflict,
                           stage::SwatchReason::Text("the owned content does not identify one canonical Go state")},
                          nullptr),
              ::testing::ElementsAre("0:Set `languages.go` explicitly to `true` or `false`, or remove the Vestak "
                                     "marker, then run `vestak baste` again."));
  // The plan has Go enabled, but no row is for the Dependabot path, so the row and not the plan
  // triggers guidance.
  EXPECT_THAT(guidanceFor({"README.md", stage::SwatchCategory::WouldCopy, {}}, &on), ::testing::IsEmpty());
}

}  // namespace
}  // namespace vestak::dependabot
