#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/inspect/confined_tree.hpp"
#include "internal/inspect/policy.hpp"

namespace vestak::inspect {
namespace {

constexpr const char* kProject = "/work/project";

std::string kept(const std::string& path) { return "existing Python policy preserved: " + path + "|-"; }
std::string adopt(const std::string& path) {
  return "Python adoption required; conflicting policy preserved: " + path + "|adopt";
}

std::string show(const Result<PythonPolicy>& p) {
  if (!p.ok()) return "error: " + p.error().Message();
  return p->Reason + "|" + (p->AdoptionRequired ? "adopt" : "-");
}

struct PyCase {
  const char* name;
  std::vector<ConfinedTree::Entry> tree;
  // The outcome for ruff.toml, then for pyrightconfig.json.
  std::string ruff;
  std::string pyright;
};

void PrintTo(const PyCase& c, std::ostream* os) { *os << c.name; }

class PythonPolicyTest : public ::testing::TestWithParam<PyCase> {};

TEST_P(PythonPolicyTest, Decides) {
  const PyCase& c = GetParam();
  ConfinedTree tree;
  tree.Add({{"work/project", "@dir"}});
  tree.Add(c.tree);
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy(kProject, "ruff.toml")); }), c.ruff) << "ruff.toml";
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy(kProject, "pyrightconfig.json")); }), c.pyright)
      << "pyrightconfig.json";
}

// A valid TOML file of exactly `size` bytes: a comment padded to length.
std::string tomlOfSize(size_t size) { return "#" + std::string(size - 2, 'x') + "\n"; }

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
        PyCase{"MypyIniLink", {{"work/mypy.ini", "@link:/real.ini"}, {"real.ini", ""}},
               "error: python policy \"/work/mypy.ini\" must be a regular file, not a symlink",
               "error: python policy \"/work/mypy.ini\" must be a regular file, not a symlink"},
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
// wherever it stands.
TEST(PythonPolicy, ADeeplyNestedPyprojectIsInvalidNotACrash) {
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += i ? ".a" : "a";
  for (const char* at : {"work/project/pyproject.toml", "work/project/src/pyproject.toml", "work/pyproject.toml"}) {
    SCOPED_TRACE(at);
    ConfinedTree tree;
    tree.Add({{"work/project", "@dir"}, {at, "[" + deep + "]\n"}});
    EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy(kProject, "ruff.toml")); }),
              std::string("error: reading Python policy \"/") + at + "\": TOML nesting exceeds 128 levels");
  }
}

TEST(PythonPolicy, ALinkedProjectOrParentIsUnsafe) {
  ConfinedTree tree;
  tree.Add({{"real/project", "@dir"}, {"link", "@link:/real/project"}, {"work/project", "@dir"}});
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy("/link", "ruff.toml")); }),
            "error: unsafe Python policy parent \"/link\"");
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy("/no/such", "ruff.toml")); }),
            "error: unsafe Python policy parent \"/no/such\"");
  // A link above the project is resolved first: the search runs in the real tree.
  tree.Add({{"up", "@link:/real"}, {"real/ruff.toml", ""}});
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy("/up/project", "ruff.toml")); }), kept("/real/ruff.toml"));
  EXPECT_EQ(tree.Run([] { return show(InspectPythonPolicy("/no/such", ".prettierrc.json")); }), "|-");
}

}  // namespace
}  // namespace vestak::inspect
