/*
 * Checks how a flake's text is judged for the package loader, core hook, Android shell and Blender
 * package, with `flake()` building a small flake around the fragment under test. Tokens come
 * first, then the shapes of the default shell, then the outputs and scopes around it. The last
 * test closes the loop: the guidance from `managedRootGuidance` is spliced back into the flake,
 * parsed by the real `nix-instantiate` and inspected again, which must leave nothing to say.
 * Expected results pair a state with its exact detail string, so rewording a detail breaks these
 * tests.
 */
#include <gtest/gtest.h>

#include "internal/managed/nix_inspection.hpp"
#include "internal/managed/reporting.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/platform/process.hpp"
#include "internal/swatch/registry.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::managed {
namespace {

using S = managedSetupState;
// Detail expected when reading fails before a single place is reached: an `outputs` argument of
// another form, a top level that is no attribute set, or a default shell whose bindings cannot be
// listed. Doubts confined to one scope carry a cause that names the output instead.
const std::string kDefault = "Nix composition is outside the supported literal forms";

// A flake whose default shell holds `shell` (bindings text), whose other
// per-system shells are `shells` and whose packages scope is `packages`.
std::string flake(const std::string& shell, const std::string& shells = "",
                  const std::string& packages = "packages = forAllSystems (system: { });\n") {
  // `shell` lands inside the braces of `mkShell`. `shells` follows the closing brace of the set
  // that holds `default`, which is why a fragment there starts with `//`. `packages` is a whole
  // binding beside `devShells`; an empty string leaves that output out altogether, whereas the
  // default argument defines it as an empty set.
  return "{\n  description = \"x\";\n  inputs.nixpkgs.url = \"github:NixOS/nixpkgs\";\n"
         "  outputs = { self, nixpkgs }:\n    let\n      forAllSystems = f: nixpkgs.lib.genAttrs [ \"x86_64-linux\" ] f;\n"
         "    in {\n      devShells = forAllSystems (system:\n        let pkgs = nixpkgs.legacyPackages.${system}; in\n"
         "        { default = pkgs.mkShell {\n" +
         shell + "\n          };\n        }\n" + shells + "        );\n      " + packages + "    };\n}\n";
}

TEST(ManagedNixInspection, TheStarterFlakeHasEveryPlaceWiredIn) {
  managedNixInspection got = inspectManagedNix(*swatch::Content("flake.nix"));
  EXPECT_EQ(got.packages, (managedSetupInspection{S::Present, ""}));
  EXPECT_EQ(got.hook, (managedSetupInspection{S::Present, ""}));
  EXPECT_EQ(got.android, (managedSetupInspection{S::Present, ""}));
  EXPECT_EQ(got.blender, (managedSetupInspection{S::Present, ""}));
}

TEST(ManagedNixInspection, TokensIgnoreSpacingAndComments) {
  std::optional<nixTokens> a = managedNixTokens("import ./nix/loader.nix{inherit pkgs;}");
  std::optional<nixTokens> b = managedNixTokens("import /* c */ ./nix/loader.nix # x\n {\n inherit\n pkgs ;\n }");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(joinNixTokens(*a), "import ./nix/loader.nix { inherit pkgs ; }");
  // A string token is NUL plus a summary: `x86_64-linux` keeps its text, `''x''` shrinks to the
  // bare NUL, and an interpolated string becomes NUL and `${}` whatever stood around it. The
  // expected values give explicit lengths because a NUL would end a C literal: 1 + 3 = 4 and 1 +
  // 12 = 13.
  std::optional<nixTokens> strings = managedNixTokens("\"a ${b} c\" ''x'' \"x86_64-linux\" ''${y}''");
  ASSERT_TRUE(strings);
  EXPECT_EQ(*strings, (nixTokens{std::string("\0${}", 4), std::string(1, '\0'), std::string("\0x86_64-linux", 13),
                                 std::string("\0${}", 4)}));
  // In the third text the comment swallows the closing brace and quote, so the interpolation stays
  // open. The last one closes the inner `"x"` and then starts another string that never ends.
  for (const char* bad : {"\"open", "/* open", "\"${ # }\"", "{ a = [ 1 ; }", ")", "''a", "\"${\"x\"\""}) {
    EXPECT_FALSE(managedNixTokens(bad)) << bad;
  }
}

TEST(ManagedNixInspection, PackageAndHookForms) {
  const std::string hook = "shellHook = import ./nix/hooks.nix { inherit pkgs; };\n";
  struct Case {
    const char* name;
    std::string shell;
    managedSetupInspection packages;
    managedSetupInspection hook;
  };
  const std::string pkgCause = "the package expression or its pkgs/Go overrides need manual inspection";
  const std::string hookCause =
      "shellHook composition or its pkgs/Go overrides need manual inspection, with custom hooks last";
  // Shape decides, not meaning. The loader counts as the last operand of `++`, bare or in
  // parentheses; placed first it needs verification, though Nix would build a list of the same
  // packages. One list is a plain gap and gives Missing, yet two joined lists without the loader
  // are already in doubt. An imported hook followed by `+` needs its parentheses, although
  // application binds tighter in Nix anyway. An `inherit` puts both places in doubt.
  std::vector<Case> cases = {
      {"nothing", "", {S::Missing, "no packages attribute"}, {S::Missing, ""}},
      {"with pkgs and a list", "packages = with pkgs; [ go ];\n" + hook, {S::Missing, ""}, {S::Present, ""}},
      {"lists and the loader",
       "packages = [ a ] ++ [ b ] ++ import ./nix/loader.nix { inherit pkgs; };\n" + hook, {S::Present, ""},
       {S::Present, ""}},
      {"the loader in parentheses", "packages = [ a ] ++ (import ./nix/loader.nix { inherit pkgs; });\n",
       {S::Present, ""}, {S::Missing, ""}},
      {"the loader first", "packages = import ./nix/loader.nix { inherit pkgs; } ++ [ a ];\n",
       {S::NeedsVerification, pkgCause}, {S::Missing, ""}},
      {"two lists", "packages = [ a ] ++ [ b ];\n", {S::NeedsVerification, pkgCause}, {S::Missing, ""}},
      {"literal hook", "shellHook = ''\n echo hi\n'';\n", {S::Missing, "no packages attribute"},
       {S::Missing, "literal custom hook"}},
      {"quoted literal hook", "shellHook = \"echo hi\";\n", {S::Missing, "no packages attribute"},
       {S::Missing, "literal custom hook"}},
      {"interpolated hook", "shellHook = \"echo ${x}\";\n", {S::Missing, "no packages attribute"},
       {S::NeedsVerification, hookCause}},
      {"hook prepended", "shellHook = (import ./nix/hooks.nix { inherit pkgs; }) + \"\\n\" + ''echo'';\n",
       {S::Missing, "no packages attribute"}, {S::Present, ""}},
      {"hook prepended without parentheses", "shellHook = import ./nix/hooks.nix { inherit pkgs; } + \"x\";\n",
       {S::Missing, "no packages attribute"}, {S::NeedsVerification, hookCause}},
      {"inherit in the shell", "inherit (pkgs) go;\n" + hook, {S::NeedsVerification, kDefault},
       {S::NeedsVerification, kDefault}},
  };
  // Both places are compared on every row, so a fragment meant for one also shows that it leaves
  // the verdict on the other as expected.
  for (const Case& c : cases) {
    managedNixInspection got = inspectManagedNix(flake(c.shell));
    EXPECT_EQ(got.packages, c.packages) << c.name;
    EXPECT_EQ(got.hook, c.hook) << c.name;
  }
}

TEST(ManagedNixInspection, OutputsScopesAndGuards) {
  const std::string androidCause = "the per-system devShells composition needs manual inspection for android";
  const std::string blenderCause =
      "the per-system packages composition needs manual inspection for blender-agent-bridge-extension";
  // No packages output at all.
  managedNixInspection none = inspectManagedNix(flake("", "", ""));
  // Without a `packages` output there is no scope to search, so the Blender package is in doubt
  // rather than missing. The `devShells` scope is still readable, so android is simply Missing.
  EXPECT_EQ(none.blender, (managedSetupInspection{S::NeedsVerification, blenderCause}));
  EXPECT_EQ(none.android, (managedSetupInspection{S::Missing, ""}));
  // The starter's package guard contributes nothing.
  managedNixInspection guarded = inspectManagedNix(flake(
      "", "",
      "packages = forAllSystems (system: let package = 1; in pkgs.lib.optionalAttrs (builtins.pathExists "
      "./nix/package.nix) { ${package.pname} = package; default = package; });\n"));
  // The scope is readable this time: the computed key `${package.pname}` under the guard does not
  // put it in doubt.
  EXPECT_EQ(guarded.blender, (managedSetupInspection{S::Missing, ""}));
  // Other Android values, and guards that cannot be read.
  EXPECT_EQ(inspectManagedNix(flake("", "        // { android = pkgs.mkShell { }; }\n")).android,
            (managedSetupInspection{S::NeedsVerification,
                                    "the existing android declaration needs manual verification, not another attribute"}));
  // Each chain spoils the `//` sequence after the default set: no set after the condition, an
  // empty condition, nothing after the operator, a second `default`. One unreadable link puts the
  // whole scope in doubt, so android is affected though no chain mentions it.
  for (const char* chain : {"        // pkgs.lib.optionalAttrs true\n", "        // pkgs.lib.optionalAttrs ( ) { }\n",
                            "        //\n", "        // { default = 1; }\n"}) {
    EXPECT_EQ(inspectManagedNix(flake("", chain)).android, (managedSetupInspection{S::NeedsVerification, androidCause}))
        << chain;
  }
  // inherit among the outputs fails both scopes; a plain argument fails all.
  std::string inherit = flake("", "", "inherit (self) packages;\n");
  EXPECT_EQ(inspectManagedNix(inherit).android, (managedSetupInspection{S::NeedsVerification, androidCause}));
  std::string plain = flake("");
  // 18 is the length of `{ self, nixpkgs }:` with its colon, so the replacement brings its own.
  plain.replace(plain.find("{ self, nixpkgs }:"), 18, "inputs:");
  EXPECT_EQ(inspectManagedNix(plain).packages, (managedSetupInspection{S::NeedsVerification, kDefault}));
  std::string at = flake("");
  at.replace(at.find("{ self, nixpkgs }:"), 18, "{ self, nixpkgs }@inputs:");
  EXPECT_EQ(inspectManagedNix(at).blender, (managedSetupInspection{S::NeedsVerification, kDefault}));
  EXPECT_EQ(inspectManagedNix("[ ]").hook, (managedSetupInspection{S::NeedsVerification, kDefault}));
  // The x86_64-linux form; defining both forms fails the scope.
  std::string x86 =
      "{ outputs = { self }: { devShells.x86_64-linux = { default = pkgs.mkShell { packages = import "
      "./nix/loader.nix { inherit pkgs; }; }; }; }; }";
  managedNixInspection direct = inspectManagedNix(x86);
  EXPECT_EQ(direct.packages, (managedSetupInspection{S::Present, ""}));
  std::string both = x86;
  // `rfind` hits the last `}; }`, whose first brace closes the set that `outputs` returns. The
  // second `devShells` definition therefore lands inside that set, beside
  // `devShells.x86_64-linux`.
  both.insert(both.rfind("}; }"), " devShells = forAllSystems (system: { });");
  EXPECT_EQ(inspectManagedNix(both).android, (managedSetupInspection{S::NeedsVerification, androidCause}));
}

// The code of a guidance text: what its first pair of backticks encloses.
std::string code(const std::string& text) {
  // The length is the distance between the backticks less one: in "Add `a b`" they stand at 4 and
  // 8, giving 8 - 4 - 1 = 3. A text without backticks comes back whole, because npos + 1 wraps to
  // 0 and the length works out to npos.
  size_t open = text.find('`');
  return text.substr(open + 1, text.find('`', open + 1) - open - 1);
}

TEST(ManagedNixInspection, TheProposedEditsParseAndMakeThePlacesPresent) {
  std::string nix;
  if (Result<std::string> found = platform::LookPath("nix-instantiate"); found.ok()) nix = *found;
  // A missing tool fails the test instead of skipping it, as the parser is the independent check
  // that the proposed snippets are valid Nix.
  ASSERT_FALSE(nix.empty()) << "nix-instantiate is not installed (scripts/install-deps --test)";
  testsupport::TempDir dir;
  auto parses = [&](const std::string& text) {
    // `--parse` checks syntax without evaluating, so names like `pkgs.mkShell` need not resolve.
    // The separate file leaves the `flake.nix` written by `guidance` alone.
    dir.WriteFile("check.nix", text);
    testsupport::RunOutput r = testsupport::RunCommand({nix, "--parse", dir.Join("check.nix")});
    if (r.status != 0) ADD_FAILURE() << r.err << text;
    return r.status == 0;
  };
  auto guidance = [&](const std::string& text, const config::Config& cfg) {
    dir.WriteFile("flake.nix", text);
    return managedRootGuidance(&cfg, dir.path(), "flake.nix");
  };
  // Android and Blender must be switched on here to get four texts; with `{}` further down only
  // the two loaders are asked for.
  config::Config all = testing::loadConfig(
      "languages:\n  go:\n    enabled: true\n    ebitengine:\n      enabled: true\n      android:\n        enabled: true\n"
      "mcp:\n  blender: true\n");

  // Nothing wired in: an edit for each place, in check order.
  std::string bare = flake("            # SHELL", "        // { # SHELLS\n        }\n",
                           "packages = forAllSystems (system:\n        let pkgs = nixpkgs.legacyPackages.${system}; in { } # PACKAGES\n      );\n");
  // The markers are Nix comments, so the flake has to parse before anything is filled in.
  ASSERT_TRUE(parses(bare));
  std::vector<std::string> texts = guidance(bare, all);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].rfind("Add `packages = import ./nix/loader.nix", 0), 0u);
  EXPECT_EQ(texts[1].rfind("Add `shellHook = import ./nix/hooks.nix", 0), 0u);
  EXPECT_EQ(texts[2].rfind("Add `android = ", 0), 0u);
  EXPECT_EQ(texts[3].rfind("Add `blender-agent-bridge-extension = ", 0), 0u);
  std::string edited = bare;
  // The newline in the search string tells `# SHELL` from `# SHELLS`, and the length 7 leaves that
  // newline in place.
  edited.replace(edited.find("# SHELL\n"), 7, code(texts[0]) + "\n" + code(texts[1]));
  edited.replace(edited.find("# SHELLS"), 8, code(texts[2]));
  // The Blender binding goes in behind a `pathExists` guard, so the empty guidance below also
  // shows that this guard's set is counted, unlike the package guard above.
  edited.replace(edited.find("# PACKAGES"), 10,
                 "// pkgs.lib.optionalAttrs (builtins.pathExists ./nix/lib/blender.nix) { " + code(texts[3]) + " }");
  EXPECT_TRUE(parses(edited)) << edited;
  // gtest evaluates the streamed operands only on failure, so `front()` is not called on the empty
  // list that is expected here.
  EXPECT_TRUE(guidance(edited, all).empty()) << edited << guidance(edited, all).front();

  // A list to append to, and a literal hook to prepend to.
  std::string custom = flake("            packages = with pkgs; [ go ];\n            shellHook = ''echo hi'';");
  texts = guidance(custom, testing::loadConfig("{}\n"));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Append `++ import ./nix/loader.nix { inherit pkgs; }` to the existing package list in `flake.nix`.");
  EXPECT_EQ(texts[1].rfind("Prepend `(import ./nix/hooks.nix { inherit pkgs; }) + \"\\n\" +` to the existing "
                           "`shellHook` expression",
                           0),
            0u)
      << texts[1];
  edited = custom;
  // The snippet starts with `++`, so the old list stays in front and the loader ends up last, the
  // order the inspection accepts.
  edited.replace(edited.find("[ go ]"), 6, "[ go ] " + code(texts[0]));
  // The hook snippet ends in `+`, so the old literal has to follow it. The length 11 counts the
  // quotes: 2 + 7 + 2.
  edited.replace(edited.find("''echo hi''"), 11, code(texts[1]) + " ''echo hi''");
  EXPECT_TRUE(parses(edited)) << edited;
  EXPECT_TRUE(guidance(edited, testing::loadConfig("{}\n")).empty()) << edited;

  // Not a single attribute set: one verification text with both doubts.
  texts = guidance("let x = 1; in { }\n", testing::loadConfig("{}\n"));
  // Places in doubt share one text, whereas missing places get one edit each.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Verify `flake.nix` (package loader: " + kDefault + "; core hook: " + kDefault +
                          "). Use the same overridden `pkgs` for both loaders and keep custom hooks last. Syntax "
                          "inspection does not establish runtime compatibility.");
  // The starter itself needs nothing, whatever is enabled.
  EXPECT_TRUE(guidance(*swatch::Content("flake.nix"), all).empty());
}

}  // namespace
}  // namespace vestak::managed
