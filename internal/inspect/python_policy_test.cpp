/*
 * Checks which reason, adoption flag and warnings InspectPythonPolicy gives, mostly by running
 * both targets over the same small tree. The helper show turns a result into one string,
 * reason|flag followed by a line for each warning, and the other helpers build the expected
 * strings in the same form. Single cases sit in the table; the tests after it cover deep nesting,
 * broken files below the project, missing permissions and linked directories. In an expected
 * string the order of the warnings counts, because it is the order of the search.
 */
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/inspect/confined_tree.hpp"
#include "internal/inspect/policy.hpp"

namespace vestak::inspect {
namespace {

using ::testing::HasSubstr;

constexpr const char* kProject = "/work/project";

// Unlike the inspector's bare reason, this includes the "|-" flag, so expected warnings can be
// appended directly.
std::string kept(const std::string& path) { return "existing Python policy preserved: " + path + "|-"; }
std::string adopt(const std::string& path) {
  return "Python adoption required; conflicting policy preserved: " + path + "|adopt";
}

// Warnings follow in the order in which they were found, each after a newline, so a result without
// warnings is a single line. An error replaces the whole form.
std::string show(const Result<PythonPolicy>& p) {
  if (!p.ok()) return "error: " + p.error().Message();
  std::string out = p->Reason + "|" + (p->AdoptionRequired ? "adopt" : "-");
  for (const std::string& w : p->Warnings) out += "\nwarning: " + w;
  return out;
}

// Starts with a newline so that it can be added to kept(...) or "|-", several times if need be.
std::string skippedAbove(const std::string& path) {
  return "\nwarning: Python policy search skipped \"" + path + "\" above the project: not a regular file";
}

// Both outcomes are written out in full, because the same file often matters to one target and not
// to the other.
struct PyCase {
  const char* name;
  std::vector<ConfinedTree::Entry> tree;
  // The outcome for ruff.toml, then for pyrightconfig.json.
  std::string ruff;
  std::string pyright;
};

// Lets GoogleTest print a failing case by name instead of dumping its files, some of which are
// about 1 MiB long.
void PrintTo(const PyCase& c, std::ostream* os) { *os << c.name; }

class PythonPolicyTest : public ::testing::TestWithParam<PyCase> {};

TEST_P(PythonPolicyTest, Decides) {
  const PyCase& c = GetParam();
  ConfinedTree tree;
  // Gives cases with an empty tree a real project directory, without which the outcome would be
  // the unsafe parent error.
  tree.Add({{"work/project", "@dir"}});
  tree.Add(c.tree);
  // Both targets see the same tree, which the inspection leaves unchanged.
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy(kProject, "ruff.toml")); }), c.ruff) << "ruff.toml";
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy(kProject, "pyrightconfig.json")); }), c.pyright)
      << "pyrightconfig.json";
}

// A valid TOML file of exactly `size` bytes: a comment padded to length.
std::string tomlOfSize(size_t size) { return "#" + std::string(size - 2, 'x') + "\n"; }

// Files above the project are searched from the nearest directory upward, so the warning for
// /work/ruff.toml precedes the one for /pyproject.toml. The two size cases lie on either side of
// the limit: 1048576 bytes are read and found to hold no tool table, and 1048577 are refused. In
// ConflictAboveSkipsTheSubdirectories the .mypy.ini is a conflict for pyrightconfig.json alone, so
// the ruff.toml search goes on into sub and fails on the link there.
INSTANTIATE_TEST_SUITE_P(
    Cases, PythonPolicyTest,
    ::testing::Values(
        PyCase{"NothingAnywhere", {}, "|-", "|-"},
        PyCase{"OwnFilesAlone", {{"work/project/ruff.toml", ""}, {"work/project/pyrightconfig.json", "{}"}}, "|-",
               "|-"},
        PyCase{"DottedRuffBesideOwn", {{"work/project/ruff.toml", ""}, {"work/project/.ruff.toml", ""}},
               kept("/work/project/.ruff.toml"), "|-"},
        PyCase{"RuffInAParent", {{"work/ruff.toml", ""}}, kept("/work/ruff.toml"), "|-"},
        PyCase{"RuffInASubdirectory", {{"work/project/src/pkg/ruff.toml", ""}}, kept("/work/project/src/pkg/ruff.toml"),
               "|-"},
        PyCase{"PyprojectRuff", {{"work/project/pyproject.toml", "[tool.ruff]\nline-length = 100\n"}},
               kept("/work/project/pyproject.toml"), "|-"},
        PyCase{"PyprojectBlack", {{"work/project/pyproject.toml", "[tool.black]\n"}},
               adopt("/work/project/pyproject.toml"), "|-"},
        PyCase{"PyprojectMypy", {{"work/project/pyproject.toml", "[tool.mypy]\n"}}, "|-",
               adopt("/work/project/pyproject.toml")},
        PyCase{"PyprojectBasedpyright", {{"work/project/pyproject.toml", "[tool.basedpyright]\n"}}, "|-",
               kept("/work/project/pyproject.toml")},
        PyCase{"PyprojectWithoutTools", {{"work/project/pyproject.toml", "[project]\nname = \"x\"\n"}}, "|-", "|-"},
        PyCase{"SetupCfgMypySection", {{"work/project/setup.cfg", "[metadata]\n  [mypy-vendor.*]\n"}}, "|-",
               adopt("/work/project/setup.cfg")},
        PyCase{"MypyIniInRoot", {{"mypy.ini", ""}}, "|-", adopt("/mypy.ini")},
        // A conflict above the project ends the search: the broken link in a
        // subdirectory is never reached.
        PyCase{"ConflictAboveSkipsTheSubdirectories",
               {{"work/.mypy.ini", ""}, {"work/project/sub/mypy.ini", "@link:/nowhere"}},
               "error: python policy \"/work/project/sub/mypy.ini\" must be a regular file, not a symlink",
               adopt("/work/.mypy.ini")},
        PyCase{"ConflictInASubdirectoryReplacesAPreservedFile",
               {{"work/project/.ruff.toml", ""}, {"work/project/lib/pyproject.toml", "[tool.black]\n"}},
               adopt("/work/project/lib/pyproject.toml"), "|-"},
        PyCase{"HiddenVendorAndNodeModulesAreIgnored",
               {{"work/project/.venv/ruff.toml", ""}, {"work/project/node_modules/x/mypy.ini", ""},
                {"work/project/vendor/pyproject.toml", "[tool.black]\n"}},
               "|-", "|-"},
        PyCase{"ALinkedDirectoryIsNotEntered", {{"work/project/linked", "@link:/elsewhere"}, {"elsewhere/ruff.toml", ""}},
               "|-", "|-"},
        // Above the project (a shared, writable directory) a policy name that
        // is not a regular file is passed over; in the project it is refused.
        PyCase{"MypyIniLinkAbove", {{"work/mypy.ini", "@link:/real.ini"}, {"real.ini", ""}},
               "|-" + skippedAbove("/work/mypy.ini"), "|-" + skippedAbove("/work/mypy.ini")},
        PyCase{"NotRegularFilesAboveArePassedOverOnceEach",
               {{"pyproject.toml", "@link:/work/project/pyproject.toml"},
                {"work/ruff.toml", "@dir"},
                {"work/project/pyproject.toml", "[tool.ruff]\n"}},
               kept("/work/project/pyproject.toml") + skippedAbove("/work/ruff.toml") + skippedAbove("/pyproject.toml"),
               "|-" + skippedAbove("/work/ruff.toml") + skippedAbove("/pyproject.toml")},
        PyCase{"MypyIniLinkInTheProject", {{"work/project/mypy.ini", "@link:/real.ini"}, {"real.ini", ""}},
               "error: python policy \"/work/project/mypy.ini\" must be a regular file, not a symlink",
               "error: python policy \"/work/project/mypy.ini\" must be a regular file, not a symlink"},
        PyCase{"PyprojectOfExactlyTheLimit", {{"work/pyproject.toml", tomlOfSize(1048576)}}, "|-", "|-"},
        PyCase{"PyprojectOverTheLimit", {{"work/pyproject.toml", tomlOfSize(1048577)}},
               "error: python policy \"/work/pyproject.toml\" exceeds 1 MiB",
               "error: python policy \"/work/pyproject.toml\" exceeds 1 MiB"},
        PyCase{"InvalidPyproject", {{"work/project/pyproject.toml", "[tool\n"}},
               "error: reading Python policy \"/work/project/pyproject.toml\": Error while parsing table header: expected "
               "']', saw '\\n'",
               "error: reading Python policy \"/work/project/pyproject.toml\": Error while parsing table header: expected "
               "']', saw '\\n'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The TOML reader's depth bound: a deep pyproject.toml is an invalid one,
// wherever it stands. In the project's root or above it that ends the
// search; below the root it is passed over with a warning.
TEST(PythonPolicy, ADeeplyNestedPyprojectIsInvalidNotACrash) {
  // A dotted key of 50000 parts, "a.a.a" and so on, takes 1 + 49999 * 2 = 99999 characters. That
  // is far below the 1 MiB limit, so it is the depth that gets refused and not the size.
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += i ? ".a" : "a";
  // One position in the project root, one below it and one above it, since the place decides
  // between an error and a warning.
  for (const char* at : {"work/project/pyproject.toml", "work/project/src/pyproject.toml", "work/pyproject.toml"}) {
    SCOPED_TRACE(at);
    ConfinedTree tree;
    tree.Add({{"work/project", "@dir"}, {at, "[" + deep + "]\n"}});
    // The part that the error and the warning have in common: the quoted file and the cause.
    const std::string file = std::string("\"/") + at + "\": TOML nesting exceeds 128 levels";
    EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy(kProject, "ruff.toml")); }),
              std::string(at).starts_with("work/project/src/")
                  ? "|-\nwarning: Python policy search skipped invalid " + file
                  : "error: reading Python policy " + file);
  }
}

// A broken pyproject.toml below the project sets nothing and hides nothing:
// the policies beside and after it still count.
TEST(PythonPolicy, AnInvalidPyprojectBelowTheProjectIsPassedOverWithAWarning) {
  // The walk takes a before b, so the broken file is met first in both searches. For ruff.toml the
  // neighbour a/ruff.toml must still be found, and for pyrightconfig.json the [tool.mypy] table in
  // b.
  ConfinedTree tree;
  tree.Add({{"work/project/a/pyproject.toml", "[tool\n"},
            {"work/project/a/ruff.toml", ""},
            {"work/project/b/pyproject.toml", "[tool.mypy]\n"}});
  const std::string warning =
      "\nwarning: Python policy search skipped invalid \"/work/project/a/pyproject.toml\": Error while parsing "
      "table header: expected ']', saw '\\n'";
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy(kProject, "ruff.toml")); }),
            kept("/work/project/a/ruff.toml") + warning);
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy(kProject, "pyrightconfig.json")); }),
            adopt("/work/project/b/pyproject.toml") + warning);
}

// A directory below the project that cannot be searched or listed (a
// volume of another user) is passed over with one warning; the rest of the
// tree still counts.
TEST(PythonPolicy, AnUnreadableSubdirectoryIsPassedOverWithAWarning) {
  // Three subdirectories sort as locked, nolist and z. The readable one comes last, so finding its
  // ruff.toml proves that the search went on after both failures.
  ConfinedTree tree;
  tree.Add({{"work/project/locked/pyproject.toml", "[tool.black]\n"},
            {"work/project/nolist/deeper/mypy.ini", ""},
            {"work/project/z/ruff.toml", ""}});
  // The user switched to below has to be able to pass through the top of the tree to reach the
  // project.
  tree.Chmod(".", 0755);
  // Without search permission even looking up a name fails, so inspect gives up on the directory
  // at its first name.
  tree.Chmod("work/project/locked", 0);
  // Search without read permission: the seven names can be looked up and are found missing, and
  // the failure comes later, when walk lists the directory. This reaches the other place where the
  // same warning is made.
  tree.Chmod("work/project/nolist", 0111);
  // Returns a callable that drops root's rights before inspecting. The group is changed first,
  // because after setuid the process may no longer change it. A run that is not root keeps its own
  // user.
  auto asUser = [](const char* target) {
    return [target] {
      // Permissions bind no one with root's rights.
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("setuid failed");
      return show(InspectPythonPolicy(kProject, target));
    };
  };
  const std::string ruff = tree.Run(asUser("ruff.toml"));
  // The system's error text follows the colon, so the comparison stops there.
  EXPECT_THAT(ruff, ::testing::StartsWith(kept("/work/project/z/ruff.toml") +
                                          "\nwarning: Python policy search skipped unreadable directory "
                                          "\"/work/project/locked\": "));
  EXPECT_THAT(ruff, HasSubstr("\nwarning: Python policy search skipped unreadable directory \"/work/project/nolist\": "));
  // One newline per warning: two directories, two warnings. A warning for each name tried in
  // locked would give more.
  EXPECT_EQ(std::count(ruff.begin(), ruff.end(), '\n'), 2) << ruff;
  // The mypy.ini under nolist/deeper would be a conflict for this target, but the directory cannot
  // be listed and so the file is never reached.
  EXPECT_THAT(tree.Run(asUser("pyrightconfig.json")), ::testing::StartsWith("|-\nwarning: "));
}

// The project's last name must be a real directory, while a link higher up is followed. A missing
// directory gives the same error as a linked one.
TEST(PythonPolicy, ALinkedProjectOrParentIsUnsafe) {
  ConfinedTree tree;
  tree.Add({{"real/project", "@dir"}, {"link", "@link:/real/project"}, {"work/project", "@dir"}});
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy("/link", "ruff.toml")); }),
            "error: unsafe Python policy parent \"/link\"");
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy("/no/such", "ruff.toml")); }),
            "error: unsafe Python policy parent \"/no/such\"");
  // A link above the project is resolved first: the search runs in the real tree.
  tree.Add({{"up", "@link:/real"}, {"real/ruff.toml", ""}});
  // The project resolves to /real/project, so the search climbs to /real and the reason gives the
  // real path, not the one through /up.
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy("/up/project", "ruff.toml")); }), kept("/real/ruff.toml"));
  // The same missing directory as above gives no error here, because a path other than the two
  // targets is answered before the disk is touched.
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy("/no/such", ".prettierrc.json")); }), "|-");
}

}  // namespace
}  // namespace vestak::inspect
