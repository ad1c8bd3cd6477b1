/*
 * Checks what InspectJavaScriptPolicy decides for small file trees laid out in a ConfinedTree,
 * whose entries appear to the inspector under "/". The helper show flattens a result into
 * reason|adopt|present, so a single string comparison covers the reason and both flags. The table
 * cases run through the Decides test, which works out the expected adoption flag from the wording
 * of the reason. The standalone tests cover a path that is not inspected, project directories that
 * are refused and a file without read permission.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/inspect/confined_tree.hpp"
#include "internal/inspect/policy.hpp"

namespace vestak::inspect {
namespace {

// The project is /work/project; /work and / lie above it.
constexpr const char* kProject = "/work/project";

// Builds a complete refusal reason, which has to match the inspector's text character for
// character. Its opening words are also what Decides looks for to expect the adoption flag, so a
// change of wording must be made in both places.
std::string adopt(const std::string& path, const std::string& detail) {
  return "JavaScript manual adoption required; preserved " + path + ": " + detail +
         "; native Oxlint/Prettier lint stays enabled, review policy before running lint";
}
// The reason for a file that is left as it is. It lacks the adoption prefix, so Decides expects
// "-" in the second field.
std::string kept(const std::string& path) { return "existing JavaScript policy preserved: " + path; }

// An empty policy shows as "|-|-". An error is shown as text before the result is dereferenced, so
// a failed inspection turns up as a mismatch in the comparison.
std::string show(const Result<JavaScriptPolicy>& p) {
  if (!p.ok()) return "error: " + p.error().Message();
  return p->Reason + "|" + (p->AdoptionRequired ? "adopt" : "-") + "|" + (p->Present ? "present" : "-");
}

// One tree, the path asked about and the exact reason expected. There is no field for adoption
// because the reason already implies it.
struct JsCase {
  const char* name;
  std::vector<ConfinedTree::Entry> tree;
  const char* swatch;
  std::string reason;
  // True when the swatch's own file is expected to be found. It stays false for OwnFileIsALink,
  // where the name exists but is a link.
  bool present = false;
};

// GoogleTest finds this overload through the argument's namespace. Printing the name keeps the
// file contents, over 1 MiB in one case, out of the test output.
void PrintTo(const JsCase& c, std::ostream* os) { *os << c.name; }

class JavaScriptPolicyTest : public ::testing::TestWithParam<JsCase> {};

TEST_P(JavaScriptPolicyTest, Decides) {
  const JsCase& c = GetParam();
  ConfinedTree tree;
  // Cases such as NothingAnywhere add no entries of their own, so the project directory is created
  // here for all of them.
  tree.Add({{"work/project", "@dir"}});
  tree.Add(c.tree);
  std::string got = tree.Run([&] { return show(InspectJavaScriptPolicy(kProject, c.swatch)); });
  // With position 0, rfind can match just at the start, so this is a prefix test. An empty reason
  // gives npos and therefore no adoption.
  const bool adoption = c.reason.rfind("JavaScript manual adoption required", 0) == 0;
  EXPECT_EQ(got, c.reason + "|" + (adoption ? "adopt" : "-") + "|" + (c.present ? "present" : "-"));
}

// One byte more than 1 MiB, since 1024 * 1024 is 1048576.
const std::string kBig(1048577, ' ');

// For the Prettier swatches the nearest directory decides: the project's .prettierrc.json hides
// /work/.prettierrc.yml, for the ignore list as well. Two policy sources in one directory give a
// reason that names the directory instead of a file, and a package.json with a prettier key counts
// as one of them. ESLint and Biome policies are looked for up to "/". Unclear metadata needs
// adoption even for .oxlintrc.json, while an unverified Oxlint configuration matters to
// .oxlintrc.json and not to .prettierrc.json.
INSTANTIATE_TEST_SUITE_P(
    Cases, JavaScriptPolicyTest,
    ::testing::Values(
        JsCase{"NothingAnywhere", {}, ".prettierrc.json", ""},
        JsCase{"OwnFileAlone", {{"work/project/.prettierrc.json", "{}"}}, ".prettierrc.json", "", true},
        JsCase{"OtherPrettierFileInProject", {{"work/project/.prettierrc.yml", "a: 1\n"}}, ".prettierrc.json",
               kept("/work/project/.prettierrc.yml")},
        JsCase{"OtherPrettierFileGovernsTheIgnoreList", {{"work/project/.prettierrc.yml", "a: 1\n"}},
               ".prettierignore", kept("/work/project/.prettierrc.yml")},
        JsCase{"TwoPrettierFilesInProject",
               {{"work/project/.prettierrc.json", "{}"}, {"work/project/.prettierrc.yml", "a: 1\n"}},
               ".prettierignore", adopt(kProject, "multiple policy files need manual review")},
        JsCase{"ParentFileShadowedByOwn",
               {{"work/.prettierrc.yml", "a: 1\n"}, {"work/project/.prettierrc.json", "{}"}}, ".prettierrc.json", "",
               true},
        JsCase{"ParentFileAlone", {{"work/.prettierrc.yml", "a: 1\n"}}, ".prettierrc.json",
               kept("/work/.prettierrc.yml")},
        JsCase{"TwoFilesInAParent", {{"work/.prettierrc", "{}"}, {"work/prettier.config.js", ""}}, ".prettierrc.json",
               adopt("/work", "multiple policy files need manual review")},
        JsCase{"ParentIgnoreListIsNeverLookedAt", {{"work/.prettierignore", "@link:/nowhere"}}, ".prettierignore",
               ""},
        JsCase{"IgnoreListShadowedByOwnPrettierFile",
               {{"work/project/.prettierrc.json", "{}"}, {"work/.prettierrc.yml", "a: 1\n"}}, ".prettierignore", ""},
        JsCase{"BiomeAtTheRoot", {{"biome.json", "{}"}}, ".oxlintrc.json",
               adopt("/biome.json", "existing ESLint or Biome policy")},
        JsCase{"EslintConfigInParentMetadata", {{"work/package.json", R"({"eslintConfig": {}})"}}, ".prettierignore",
               adopt("/work/package.json", "existing ESLint or Biome policy")},
        JsCase{"PrettierKeyInMetadata", {{"work/project/package.json", R"({"prettier": "@acme/style"})"}},
               ".prettierrc.json", kept("/work/project/package.json")},
        JsCase{"PlainMetadata", {{"work/project/package.json", R"({"name": "x", "files": [1, 2]})"}},
               ".prettierrc.json", ""},
        JsCase{"DuplicatedMetadataKey", {{"work/project/package.json", R"({"name": "x", "name": "y"})"}},
               ".prettierrc.json", adopt("/work/project/package.json", "invalid or ambiguous package metadata")},
        JsCase{"NullPrettierMetadata", {{"work/project/package.json", R"({"prettier": null})"}}, ".oxlintrc.json",
               adopt("/work/project/package.json", "invalid or ambiguous package metadata")},
        JsCase{"BlankPrettierMetadata", {{"work/project/package.json", R"({"prettier": "  "})"}}, ".oxlintrc.json",
               adopt("/work/project/package.json", "invalid or ambiguous package metadata")},
        JsCase{"TrailingMetadata", {{"work/project/package.json", "{} x"}}, ".oxlintrc.json",
               adopt("/work/project/package.json", "invalid or ambiguous package metadata")},
        JsCase{"MetadataBesideAPrettierFile",
               {{"work/project/package.json", R"({"prettier": {}})"}, {"work/project/.prettierrc.yml", "a: 1\n"}},
               ".prettierrc.json", adopt(kProject, "multiple policy files need manual review")},
        JsCase{"YamlMetadataWithPrettier", {{"work/project/package.yaml", "prettier:\n  semi: false\n"}},
               ".prettierrc.json", kept("/work/project/package.yaml")},
        JsCase{"EmptyYamlMetadata", {{"work/project/package.yaml", "# nothing\n"}}, ".prettierrc.json",
               adopt("/work/project/package.yaml", "invalid or ambiguous package metadata")},
        JsCase{"UnverifiedOxlintForOxlint", {{"work/oxlint.config.ts", ""}}, ".oxlintrc.json",
               adopt("/work/oxlint.config.ts", "Oxlint configuration needs manual verification")},
        JsCase{"UnverifiedOxlintForPrettier", {{"work/oxlint.config.ts", ""}}, ".prettierrc.json", ""},
        JsCase{"OwnFileIsALink", {{"work/project/.oxlintrc.json", "@link:/work/real.json"}, {"work/real.json", "{}"}},
               ".oxlintrc.json", adopt("/work/project/.oxlintrc.json", "cannot safely inspect a readable regular file")},
        JsCase{"OversizedParentFile", {{"work/.prettierrc.toml", kBig}}, ".prettierrc.json",
               adopt("/work/.prettierrc.toml", "the file exceeds the 1 MiB inspection limit")}),
    [](const auto& info) { return std::string(info.param.name); });

// The directory does not exist, and the biome.json at the root would call for adoption for
// .oxlintrc.json. An empty result therefore shows that neither is considered for ruff.toml.
TEST(JavaScriptPolicy, OtherSwatchesAreNotInspected) {
  ConfinedTree tree;
  tree.Add({{"biome.json", "{}"}});
  EXPECT_EQ(tree.Run([] { return show(InspectJavaScriptPolicy("/no/such/dir", "ruff.toml")); }), "|-|-");
}

// A link is refused even though it leads to a real directory, and so is a plain file. Both come
// back as adoption reasons and not as errors, which show would begin with "error: ".
TEST(JavaScriptPolicy, TheProjectDirectoryMustBeARealDirectory) {
  ConfinedTree tree;
  tree.Add({{"work/project", "@dir"}, {"link", "@link:/work/project"}, {"file", "x"}});
  EXPECT_EQ(tree.Run([] { return show(InspectJavaScriptPolicy("/link", ".prettierrc.json")); }),
            adopt("/link", "unsafe project directory") + "|adopt|-");
  EXPECT_EQ(tree.Run([] { return show(InspectJavaScriptPolicy("/file", ".prettierrc.json")); }),
            adopt("/file", "unsafe project directory") + "|adopt|-");
  // A relative directory is made absolute against the working directory.
  EXPECT_EQ(tree.Run([] { return show(InspectJavaScriptPolicy("work/project", ".prettierrc.json")); }), "|-|-");
}

// The tree is that of OtherPrettierFileInProject, where the file is simply preserved. Mode 0200
// clears all read bits but leaves the name in its directory, and that alone turns the outcome into
// adoption.
TEST(JavaScriptPolicy, AnUnreadableCandidateNeedsAPerson) {
  ConfinedTree tree;
  tree.Add({{"work/project/.prettierrc.yml", "a: 1\n"}});
  tree.Chmod("work/project/.prettierrc.yml", 0200);
  EXPECT_EQ(tree.Run([] { return show(InspectJavaScriptPolicy(kProject, ".prettierrc.json")); }),
            adopt("/work/project/.prettierrc.yml", "cannot safely inspect a readable regular file") + "|adopt|-");
}

}  // namespace
}  // namespace vestak::inspect
