/*
 * Checks the planner with values built in memory, so no test needs a real project directory. The
 * tests go from the single decision in planManagedFile, through the order of the selections, to
 * whole plans from planManagedFiles and the rules of validateManagedPlan. Most work through a
 * table of cases and compare the full error text, so a changed message fails them just as a
 * changed decision does.
 */
#include <gtest/gtest.h>

#include "internal/managed/plan.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/stage/marker.hpp"

namespace vestak::managed {
namespace {

using Kind = managedDestinationKind;
using Op = managedOperation;
using testing::selection;

// A file as the planner accepts it: the marker of the path on the first line, then the body.
// Passing another path than the destination's gives a well-formed marker that does not match.
std::string owned(const std::string& path, const std::string& body = "body\n") {
  return stage::managedMarker(path) + "\n" + body;
}

// Runs planManagedFile over the combinations of policy, Enabled, kind on disk and marker. The
// rendered map has no entry for "just/rust.just", so its disabled cases also show that removing or
// skipping a file never needs rendered content.
TEST(ManagedPlan, OneOperationPerDestinationFromPolicyDiskAndMarker) {
  const std::string core = "just/vestak.just";
  const std::string rendered = owned(core);
  managedRenderedFiles files = {{core, rendered}, {"justfile", "import 'just/loader.just'\n"},
                                {".mcp.json", "{}\n"}};
  // With a non-empty error the call must fail with exactly that text, and want is not looked at;
  // the None in those rows is only a filler.
  struct Case {
    const char* name;
    managedSelection sel;
    managedDestinationSnapshot snap;
    Op want;
    std::string error;
  };
  // Neighbouring rows differ in one thing. The rendered body is "body\n", so "bodY\n" under a good
  // marker turns None into Write. A marker line ending in CR LF still counts as owned, while one
  // that lacks the last letter of the path, or names "just/go.just", does not. The justfile rows
  // have empty content and no marker, yet give Preserve, because a protected file is not tested
  // for ownership.
  std::vector<Case> cases = {
      {"absent", selection(core), {core, Kind::Missing, "", false}, Op::Write, ""},
      {"owned and equal", selection(core), {core, Kind::Regular, rendered, false}, Op::None, ""},
      {"owned and one byte different",
       selection(core),
       {core, Kind::Regular, owned(core, "bodY\n"), false},
       Op::Write,
       ""},
      {"owned with CR LF",
       selection(core),
       {core, Kind::Regular, stage::managedMarker(core) + "\r\nold\r\n", false},
       Op::Write,
       ""},
      {"unmarked user file",
       selection(core),
       {core, Kind::Regular, "build:\n    make\n", false},
       Op::None,
       "managed destination \"just/vestak.just\" is not owned by Vestak"},
      {"marker damaged",
       selection(core),
       {core, Kind::Regular, "# Managed by Vestak: just/vestak.jus\n", false},
       Op::None,
       "managed destination \"just/vestak.just\" is not owned by Vestak"},
      {"marker of another path",
       selection(core),
       {core, Kind::Regular, owned("just/go.just"), false},
       Op::None,
       "managed destination \"just/vestak.just\" is not owned by Vestak"},
      {"link at an enabled loader's place", selection(core), {core, Kind::Symlink, "", false}, Op::Write, ""},
      {"directory",
       selection(core),
       {core, Kind::Directory, "", false},
       Op::None,
       "managed destination \"just/vestak.just\" is a directory"},
      {"fifo",
       selection(core),
       {core, Kind::Other, "", false},
       Op::None,
       "managed destination \"just/vestak.just\" is not a regular file or symlink"},
      {"unsafe parent",
       selection(core),
       {core, Kind::Missing, "", true},
       Op::None,
       "managed destination \"just/vestak.just\" has an unsafe parent"},
      {"unknown kind",
       selection(core),
       {core, static_cast<Kind>(5), "", false},
       Op::None,
       "managed destination \"just/vestak.just\" has an invalid snapshot kind"},
      {"disabled and owned",
       selection("just/rust.just", false),
       {"just/rust.just", Kind::Regular, owned("just/rust.just"), false},
       Op::Remove,
       ""},
      {"disabled link",
       selection("just/rust.just", false),
       {"just/rust.just", Kind::Symlink, "", false},
       Op::Remove,
       ""},
      {"disabled and absent",
       selection("just/rust.just", false),
       {"just/rust.just", Kind::Missing, "", false},
       Op::None,
       ""},
      {"disabled and unmarked",
       selection("just/rust.just", false),
       {"just/rust.just", Kind::Regular, "mine\n", false},
       Op::None,
       "managed destination \"just/rust.just\" is not owned by Vestak"},
      {"existing justfile", selection("justfile"), {"justfile", Kind::Regular, "", false}, Op::Preserve, ""},
      {"justfile link", selection("justfile"), {"justfile", Kind::Symlink, "", false}, Op::Preserve, ""},
      {"missing justfile", selection("justfile"), {"justfile", Kind::Missing, "", false}, Op::Write, ""},
      {"existing .mcp.json", selection(".mcp.json"), {".mcp.json", Kind::Regular, "", false}, Op::Preserve, ""},
  };
  for (const Case& c : cases) {
    // The same map serves every row, so a row's result depends on its snapshot and selection
    // alone.
    Result<managedPlanFile> got = planManagedFile(&files, c.snap, c.sel);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(got->Operation, c.want) << c.name;
    // A write must carry the rendered bytes of its own path. The other operations must carry none,
    // which catches content left behind when an equal file is turned from Write to None.
    if (c.want == Op::Write) {
      EXPECT_EQ(got->Content, files.at(c.sel.Entry.Path)) << c.name;
    } else {
      EXPECT_EQ(got->Content, "") << c.name;
    }
  }
  // The ownership error is matched by its type.
  Result<managedPlanFile> conflict = planManagedFile(&files, {core, Kind::Regular, "x\n", false}, selection(core));
  // As gives a null pointer when the error is of another type, so this is asserted before the next
  // line reads Path through it.
  ASSERT_NE(conflict.error().As<managedOwnershipError>(), nullptr);
  EXPECT_EQ(conflict.error().As<managedOwnershipError>()->Path, core);
  // So is the unsafe parent, through a wrap, and no other refusal is one.
  Result<managedPlanFile> unsafe = planManagedFile(&files, {core, Kind::Missing, "", true}, selection(core));
  // A caller may add a prefix on the way up; the type and its Path must still be found beneath it.
  Error wrapped = Error::Wrap("planning: ", unsafe.error());
  ASSERT_NE(wrapped.As<managedUnsafeParentError>(), nullptr);
  EXPECT_EQ(wrapped.As<managedUnsafeParentError>()->Path, core);
  EXPECT_FALSE(unsafe.error().Is<managedOwnershipError>());
  Result<managedPlanFile> directory = planManagedFile(&files, {core, Kind::Directory, "", false}, selection(core));
  // A directory is refused with a plain error. Callers that react to an unsafe parent by its type
  // must not be triggered by this one.
  EXPECT_FALSE(directory.error().Is<managedUnsafeParentError>());
  EXPECT_FALSE(conflict.error().Is<managedUnsafeParentError>());
}

// The paths are added out of order, with the disabled fragment before the enabled one, so the
// result can't come from the input order.
TEST(ManagedPlan, SelectionsComeInTheManagedOrder) {
  std::vector<managedSelection> selections;
  for (const char* p : {"justfile", "flake.nix", "just/loader.just", "nix/loader.nix", "nix/hooks.nix",
                        "nix/hooks/core.nix", "just/vestak.just", ".mcp.json", ".codex/config.toml", "opencode.json",
                        ".pi/mcp.json"}) {
    selections.push_back(selection(p));
  }
  selections.push_back(selection("just/rust.just", false));
  selections.push_back(selection("just/python.just", true));
  Result<std::vector<managedSelection>> ordered = orderManagedSelections(selections);
  ASSERT_TRUE(ordered.ok()) << ordered.error().Message();
  std::vector<std::string> paths;
  for (const managedSelection& s : *ordered) paths.push_back(s.Entry.Path);
  // The first three have rank 0, the next six rank 1, then three of rank 2 and the disabled
  // fragment at rank 3. Within a rank plain byte order holds, so ".codex/config.toml" leads its
  // group and "just/python.just", an enabled fragment, stands before the core file
  // "just/vestak.just".
  EXPECT_EQ(paths, (std::vector<std::string>{"just/loader.just", "nix/hooks.nix", "nix/loader.nix",
                                             ".codex/config.toml", ".mcp.json", ".pi/mcp.json", "flake.nix",
                                             "justfile", "opencode.json", "just/python.just", "just/vestak.just",
                                             "nix/hooks/core.nix", "just/rust.just"}));

  // Both lists fail in the loop ahead of the sort: the first at its second entry, the second
  // because "justfile" is not a fragment and so can't be disabled.
  std::vector<managedSelection> dup = {selection("justfile"), selection("justfile")};
  EXPECT_EQ(orderManagedSelections(dup).error().Message(), "managed plan contains duplicate destination \"justfile\"");
  std::vector<managedSelection> disabled = {selection("justfile", false)};
  EXPECT_EQ(orderManagedSelections(disabled).error().Message(),
            "managed destination \"justfile\" has an invalid disabled policy");
}

// One good plan first, then the same selections with one input spoiled at a time, so each error
// can be traced to that input.
TEST(ManagedPlan, PlanningChecksRenderedContentAndSnapshots) {
  const std::string core = "just/vestak.just";
  std::vector<managedSelection> sel = {selection(core), selection("just/rust.just", false)};
  std::vector<managedDestinationSnapshot> snaps = {{core, Kind::Missing, "", false},
                                                   {"just/rust.just", Kind::Regular, owned("just/rust.just"), false}};
  // Only the core file is rendered. The disabled fragment needs no entry, and its marked file on
  // disk becomes the removal, placed second because rank 3 follows rank 2.
  Result<managedPlan> plan = planManagedFiles(sel, {{core, owned(core)}}, snaps);
  ASSERT_TRUE(plan.ok()) << plan.error().Message();
  ASSERT_EQ(plan->Files.size(), 2u);
  EXPECT_EQ(plan->Files[0].Operation, Op::Write);
  EXPECT_EQ(plan->Files[1].Operation, Op::Remove);

  struct Case {
    const char* name;
    managedRenderedFiles rendered;
    std::vector<managedDestinationSnapshot> snapshots;
    std::string error;
  };
  // Rendered content is checked before the snapshots, and each snapshot is checked as it is read.
  // That is why the row with only "../x" reports the unsafe path and not the snapshots that are
  // absent, and why a snapshot given twice is reported before the absent one for "just/rust.just".
  std::vector<Case> cases = {
      {"rendered missing", {}, snaps, "rendered managed file \"just/vestak.just\" is missing"},
      {"rendered without marker", {{core, "build:\n"}}, snaps,
       "rendered managed file \"just/vestak.just\" must start with \"# Managed by Vestak: just/vestak.just\""},
      {"unsafe snapshot", {{core, owned(core)}}, {{"../x", Kind::Missing, "", false}},
       "managed snapshot: unsafe managed destination \"../x\""},
      {"snapshot of another path", {{core, owned(core)}}, {{"just/go.just", Kind::Missing, "", false}},
       "managed snapshot destination \"just/go.just\" is not active"},
      {"snapshot twice", {{core, owned(core)}}, {snaps[0], snaps[0]},
       "managed snapshots contain duplicate destination \"just/vestak.just\""},
      {"snapshot missing", {{core, owned(core)}}, {snaps[0]}, "managed snapshot for \"just/rust.just\" is missing"},
  };
  for (const Case& c : cases) {
    Result<managedPlan> got = planManagedFiles(sel, c.rendered, c.snapshots);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message(), c.error) << c.name;
  }
}

// Hands validateManagedPlan entries that planManagedFile would not produce, since the rules must
// hold for a list from elsewhere too.
TEST(ManagedPlan, PlanRules) {
  const std::string core = "just/vestak.just";
  struct Case {
    const char* name;
    managedPlanFile file;
    std::string error;
  };
  // The two removals break different halves of one rule: the first is a fragment but enabled, the
  // second is disabled but no fragment. The written fragment has a correct marker, so only its
  // disabled state can be the cause.
  std::vector<Case> cases = {
      {"write of a disabled fragment", {selection("just/rust.just", false), Op::Write, owned("just/rust.just")},
       "managed plan writes disabled destination \"just/rust.just\""},
      {"write without marker", {selection(core), Op::Write, "x\n"},
       "managed plan content for \"just/vestak.just\" has an invalid ownership marker"},
      {"removal of an enabled one", {selection("just/rust.just"), Op::Remove, ""},
       "managed plan removes active destination \"just/rust.just\""},
      {"removal of a core file", {selection(core, false), Op::Remove, ""},
       "managed plan removes active destination \"just/vestak.just\""},
      {"preserve of an owned file", {selection(core), Op::Preserve, ""},
       "managed plan preserves unprotected destination \"just/vestak.just\""},
      {"unknown operation", {selection(core), static_cast<Op>(9), ""},
       "managed plan destination \"just/vestak.just\" has an invalid operation"},
  };
  for (const Case& c : cases) EXPECT_EQ(validateManagedPlan({c.file}).Message(), c.error) << c.name;
  // Both entries do nothing, yet the repeated path is refused: uniqueness holds whatever the
  // operation.
  EXPECT_EQ(validateManagedPlan({{selection(core), Op::None, ""}, {selection(core), Op::None, ""}}).Message(),
            "managed plan contains duplicate destination \"just/vestak.just\"");
  // No error is expected: "justfile" is written without a marker, as the marker rule covers only
  // the policies for which marked is true.
  EXPECT_FALSE(validateManagedPlan({{selection("justfile"), Op::Write, "no marker\n"}}));
}

}  // namespace
}  // namespace vestak::managed
