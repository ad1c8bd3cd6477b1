/*
 * Checks the rules that the managed file registry keeps and the messages given when one is broken.
 * The fixed registry is first tested as it stands: its size, the place of a few rows, and whether
 * the marker in the embedded text agrees with the policy. The broken-rule test then damages one
 * row of a fresh copy per case and compares the start of the error, which also fixes what is
 * reported for that damage. The remaining tests call the path check, the recipe name check and the
 * script lookup directly. They read the real embedded files, so a change to those can fail them
 * too.
 */
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "internal/managed/registry.hpp"
#include "internal/stage/marker.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::managed {
namespace {

// The size and the three positions pin the order of the rows as well as their content. Tests reach
// rows by index, such as 8 for just/vestak.just, so a row inserted in the middle shifts what they
// look at.
TEST(ManagedRegistry, TheFixedRegistryHoldsThirtyEightValidUniqueDestinations) {
  std::vector<managedRegistryEntry> registry = fixedManagedRegistry();
  ASSERT_EQ(registry.size(), 38u);
  EXPECT_FALSE(validateManagedRegistry(registry)) << validateManagedRegistry(registry).Message();
  EXPECT_EQ(registry.front().Path, "justfile");
  EXPECT_EQ(registry[8].Path, "just/vestak.just");
  EXPECT_EQ(registry.back().Path, ".pi/mcp.json");
  // Every destination has its catalogue file; owned ones open with their marker.
  for (const managedRegistryEntry& e : registry) {
    Result<std::string> text = swatch::Content(e.Path);
    // A fatal check is needed here, because the next line dereferences the result.
    ASSERT_TRUE(text.ok()) << text.error().Message();
    EXPECT_EQ(stage::hasManagedMarker(*text, e.Path), marked(e.Policy)) << e.Path;
  }
}

TEST(ManagedRegistry, PathsThatCouldLeaveTheProjectAreUnsafe) {
  // The path is judged as written, not after normalising: "a/../b" would resolve to "b" inside the
  // project and is still refused. The last three entries cover a tab, the control byte 0x7f and
  // bytes that are not valid UTF-8.
  for (const char* bad : {"", ".", "/etc/passwd", "just/", "a//b", "a/./b", "../x", "a/../b", "a\\b", "a\tb", "a\x7f",
                          "\xff\xfe"}) {
    Error err = validateManagedPath(bad);
    ASSERT_TRUE(err) << bad;
    // With a start of 0, rfind can match at position 0 alone, so this is a prefix test.
    EXPECT_EQ(err.Message().rfind("unsafe managed destination \"", 0), 0u) << err.Message();
  }
  // A name may begin with a dot and may hold non-ASCII letters: "." is refused as a whole element,
  // not as a character.
  for (const char* good : {"justfile", ".codex/config.toml", "nix/hooks/go.nix", "ü/x"}) {
    EXPECT_FALSE(validateManagedPath(good)) << good;
  }
}

TEST(ManagedRegistry, EachBrokenRuleIsReportedWithItsOwnMessage) {
  using K = managedNixKind;
  using P = managedPolicy;
  using C = managedCapability;
  // One way to break the registry: `change` edits a copy in place, and `message` is the expected
  // beginning of the error.
  struct Case {
    const char* name;
    std::function<void(std::vector<managedRegistryEntry>&)> change;
    std::string message;
  };
  // Returns a reference into the vector, so an assignment through it changes the row itself. A
  // path that is gone throws, which fails the test instead of letting a case pass without having
  // changed anything.
  auto at = [](std::vector<managedRegistryEntry>& r, const std::string& path) -> managedRegistryEntry& {
    for (auto& e : r) {
      if (e.Path == path) return e;
    }
    throw std::runtime_error(path);
  };
  // Where a case uses static_cast, it builds an enumeration value that the validator has to refuse
  // itself, since the type does not rule it out.
  std::vector<Case> cases = {
      {"parent element", [&](auto& r) { at(r, "nix/go.nix").Path = "nix/../go.nix"; },
       "managed registry: unsafe managed destination \"nix/../go.nix\""},
      {"backslash", [&](auto& r) { at(r, "nix/go.nix").Path = "nix\\go.nix"; },
       "managed registry: unsafe managed destination \"nix\\\\go.nix\""},
      {"tab", [&](auto& r) { at(r, "nix/go.nix").Path = "nix/go\t.nix"; },
       "managed registry: unsafe managed destination \"nix/go\\t.nix\""},
      {"duplicate", [&](auto& r) { at(r, "nix/go.nix").Path = "nix/rust.nix"; },
       "managed registry contains duplicate destination \"nix/rust.nix\""},
      {"hook outside Nix", [&](auto& r) { at(r, "just/go.just").NixKind = K::Hook; },
       "managed registry destination \"just/go.just\" has an invalid Nix kind"},
      {"hook of a loader", [&](auto& r) { at(r, "nix/loader.nix").NixKind = K::Hook; },
       "managed registry destination \"nix/loader.nix\" has an invalid Nix kind"},
      {"unknown Nix kind", [&](auto& r) { at(r, "nix/go.nix").NixKind = static_cast<K>(4); },
       "managed registry destination \"nix/go.nix\" has an invalid Nix kind"},
      {"core with a capability", [&](auto& r) { at(r, "just/vestak.just").Capability = C::Go; },
       "managed registry destination \"just/vestak.just\" has an invalid capability"},
      {"fragment without one", [&](auto& r) { at(r, "nix/go.nix").Capability = C::None; },
       "managed registry fragment \"nix/go.nix\" requires a capability"},
      {"fragment beyond the list", [&](auto& r) { at(r, "nix/go.nix").Capability = static_cast<C>(13); },
       "managed registry fragment \"nix/go.nix\" requires a capability"},
      {"starter with one", [&](auto& r) { at(r, ".mcp.json").Capability = C::Playwright; },
       "managed registry shared starter \".mcp.json\" has an invalid capability"},
      {"unknown policy", [&](auto& r) { at(r, "nix/go.nix").Policy = static_cast<P>(5); },
       "managed registry destination \"nix/go.nix\" has an invalid policy"},
      {"body outside just/", [&](auto& r) { at(r, "nix/rust.nix").LintBody = "lint-nix"; },
       "managed registry lint body \"lint-nix\" must belong to a Just capability fragment"},
      {"body of a core file", [&](auto& r) { at(r, "just/vestak.just").TestBody = "test-core"; },
       "managed registry test body \"test-core\" must belong to a Just capability fragment"},
      {"body starting with a digit", [&](auto& r) { at(r, "just/rust.just").LintBody = "1lint"; },
       "managed registry destination \"just/rust.just\" has invalid lint body \"1lint\""},
      {"body starting with a hyphen", [&](auto& r) { at(r, "just/rust.just").BuildBody = "-build"; },
       "managed registry destination \"just/rust.just\" has invalid build body \"-build\""},
      {"same lint body twice", [&](auto& r) { at(r, "just/shell.just").LintBody = "lint-javascript"; },
       "managed registry lint body \"lint-javascript\" is duplicated by \"just/javascript.just\" and "
       "\"just/shell.just\""},
      {"two fragments of one capability", [&](auto& r) {
         // The lint body keeps its own name here, so the check for equal names stays quiet and the
         // one for two bodies under a single capability answers.
         at(r, "just/shell.just").Capability = C::JavaScript;
       },
       "managed capability \"javascript\" has multiple lint body contributions in \"just/javascript.just\" and "
       "\"just/shell.just\""},
      {"a body without its script", [&](auto& r) { at(r, "just/shell.just").LintBody = "lint-missing"; },
       "reading managed quality contribution \"lint-missing\": swatch \"quality/lint-missing.sh\" not found in "
       "embedded files: "},
  };
  // Each case starts from a new copy, so the damage of one does not reach the next.
  for (const Case& c : cases) {
    std::vector<managedRegistryEntry> registry = fixedManagedRegistry();
    c.change(registry);
    Error err = validateManagedRegistry(registry);
    ASSERT_TRUE(err) << c.name;
    // Comparing a prefix lets the last case stop before the text that follows "embedded files: ".
    EXPECT_EQ(err.Message().substr(0, c.message.size()), c.message) << c.name;
  }
}

TEST(ManagedRegistry, ContributionsComeFromQualityOrSetup) {
  Result<std::string> lint = managedContribution("lint", "lint-shell");
  ASSERT_TRUE(lint.ok()) << lint.error().Message();
  EXPECT_NE(lint->find("shellcheck"), std::string::npos);
  Result<std::string> setup = managedContribution("setup", "python");
  ASSERT_TRUE(setup.ok()) << setup.error().Message();
  EXPECT_NE(setup->find("uv sync"), std::string::npos);
  // "python" exists under setup/ only.
  EXPECT_FALSE(managedContribution("build", "python").ok());
  // An operation without a body gives an empty string rather than an error; the same row does have
  // a body for setup.
  EXPECT_EQ(managedRecipeBody("deploy", fixedManagedRegistry()[16]), "");
  EXPECT_EQ(managedRecipeBody("setup", fixedManagedRegistry()[16]), "python");
}

TEST(ManagedRegistry, RecipeNames) {
  // Letters, digits, underscores and hyphens are accepted, but a digit or a hyphen may not come
  // first, and a non-ASCII letter is refused.
  for (const char* good : {"a", "_x", "lint-go", "B2_c"}) EXPECT_TRUE(validManagedRecipeName(good)) << good;
  for (const char* bad : {"", "1a", "-a", "a.b", "a b", "ä"}) EXPECT_FALSE(validManagedRecipeName(bad)) << bad;
}

}  // namespace
}  // namespace vestak::managed
