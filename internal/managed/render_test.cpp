/*
 * Renders from small YAML configurations and compares the resulting text, down to line lengths and
 * blank lines where they matter. Most tests go through renderAll, which loads a configuration,
 * selects the files and renders them with the fixed registries, so selection and rendering are
 * tested together. The refusal tests skip that path and pass hand-made selections, registries or
 * templates to reach errors that a loaded configuration would not produce. Expected values rest on
 * the order of the fixed registry and on the embedded templates.
 */
#include <gtest/gtest.h>

#include "internal/managed/render.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/stage/marker.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::managed {
namespace {

using testing::loadConfig;

// Uses EXPECT, because a fatal assertion cannot be used in a function that returns a value. After
// a failure it goes on with empty values, and a later `at` on the result then throws.
managedRenderedFiles renderAll(const std::string& yaml) {
  config::Config cfg = loadConfig(yaml);
  Result<std::vector<managedSelection>> sel = selectManagedFiles(&cfg);
  EXPECT_TRUE(sel.ok()) << sel.error().Message();
  Result<managedRenderedFiles> out = renderManagedFiles(&cfg, sel.ok() ? *sel : std::vector<managedSelection>{});
  EXPECT_TRUE(out.ok()) << out.error().Message();
  return out.ok() ? *out : managedRenderedFiles{};
}

// A final line feed does not start another line: "a\nb\n" gives two elements and an empty text
// gives none. When the last line has no line feed, the length passed to substr is huge and is cut
// at the end of the text.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// The configuration enables no language, and the loader still names the fragments of every
// language.
TEST(ManagedRender, LoadersImportEveryFragmentThatCouldStandBesideThem) {
  managedRenderedFiles files = renderAll("{}\n");
  EXPECT_EQ(files.at("just/loader.just"),
            "# Managed by Vestak: just/loader.just\nimport? \"vestak.just\"\nimport? \"go.just\"\n"
            "import? \"python.just\"\nimport? \"rust.just\"\nimport? \"javascript.just\"\nimport? \"shell.just\"\n"
            "import? \"go-ffmpeg-brasken.just\"\nimport? \"pages.just\"\nimport? \"og.just\"\n");
  const std::string nix = files.at("nix/loader.nix");
  std::vector<std::string> l = lines(nix);
  // Returns the first line that holds the needle, or an empty string, which then fails the
  // comparison of size or text.
  auto line = [&](const std::string& needle) {
    for (const std::string& s : l) {
      if (s.find(needle) != std::string::npos) return s;
    }
    return std::string();
  };
  // Exactly 101 bytes stays on one line; 107 takes the six-line form.
  EXPECT_EQ(line("./javascript.nix then").size(), 101u);
  EXPECT_EQ(line("./playwright.nix then").size(), 101u);
  // In the split form the condition stands on a line of its own, indented two more than the
  // opening parenthesis.
  EXPECT_EQ(line("./go-ebitengine.nix then"), "      if builtins.pathExists ./go-ebitengine.nix then");
  EXPECT_NE(nix.find("    (\n      if builtins.pathExists ./go-ebitengine.nix then\n        import ./go-ebitengine.nix "
                     "{ inherit pkgs; }\n      else\n        [ ]\n    )\n"),
            std::string::npos);
  EXPECT_EQ(nix.find("lib/"), std::string::npos);
  EXPECT_EQ(nix.find("VESTAK_MANAGED_IMPORTS"), std::string::npos);
  const std::string hooks = files.at("nix/hooks.nix");
  // A missing import gives npos, the largest value. For the first three that breaks the chain of
  // comparisons, but a missing core hook would satisfy it, hence the separate check before it.
  size_t go = hooks.find("./hooks/go.nix"), ffmpeg = hooks.find("./hooks/go-ffmpeg-brasken.nix"),
         ebiten = hooks.find("./hooks/go-ebitengine.nix"), core = hooks.find("./hooks/core.nix");
  ASSERT_NE(core, std::string::npos);
  EXPECT_TRUE(go < ffmpeg && ffmpeg < ebiten && ebiten < core) << hooks;
}

// The cases follow the order of the checks. The last two templates differ on purpose: "other/" has
// no registry row beside it and fails for lack of imports although its placeholder is there, while
// "nix/hooks/" has neighbours and is refused as unsupported before its missing placeholder is
// noticed.
TEST(ManagedRender, LoaderRefusals) {
  std::vector<managedRegistryEntry> registry = fixedManagedRegistry();
  EXPECT_EQ(renderManagedLoader("just/loader.just", "x\n", registry).error().Message(),
            "managed loader \"just/loader.just\" must contain one imports placeholder");
  EXPECT_EQ(renderManagedLoader("just/loader.just", "[[VESTAK_MANAGED_IMPORTS]]\n[[VESTAK_MANAGED_IMPORTS]]\n",
                                registry)
                .error()
                .Message(),
            "managed loader \"just/loader.just\" must contain one imports placeholder");
  EXPECT_EQ(renderManagedLoader("other/loader.just", "[[VESTAK_MANAGED_IMPORTS]]\n", registry).error().Message(),
            "managed loader \"other/loader.just\" has no imports");
  EXPECT_EQ(renderManagedLoader("nix/hooks/loader.nix", "x\n", registry).error().Message(),
            "unsupported managed loader \"nix/hooks/loader.nix\"");
}

TEST(ManagedRender, CGOLineFollowsTheEffectiveSetting) {
  struct Case {
    const char* yaml;
    std::string core;  // the line after the marker
    std::string hook;  // the line where the placeholder stood
  };
  // The third case does not set cgo at all: enabling ffmpeg-brasken is enough to turn it on. The
  // first leaves it unset, which is different from off.
  for (const Case& c : std::vector<Case>{
           {"languages:\n  go: true\n", "", ""},
           {"languages:\n  go:\n    enabled: true\n    cgo: false\n", "export CGO_ENABLED := \"0\"",
            "  export CGO_ENABLED=0"},
           {"languages:\n  go:\n    enabled: true\n    ffmpeg-brasken: true\n", "export CGO_ENABLED := \"1\"",
            "  export CGO_ENABLED=1"},
       }) {
    managedRenderedFiles files = renderAll(c.yaml);
    std::vector<std::string> core = lines(files.at("just/vestak.just"));
    // Unset removes the line with its line feed: the empty line after it moves up.
    EXPECT_EQ(core[1], c.core) << c.yaml;
    // With an export line the heading is at index 3, after the marker, the export and a blank
    // line. Without one it moves up to index 2.
    EXPECT_EQ(core[c.core.empty() ? 2 : 3], "# Prepare the development environment for every enabled language.");
    std::string hook = files.at("nix/hooks/go.nix");
    std::string want = *swatch::Content("nix/hooks/go.nix");
    // 17 is the length of the placeholder with its two leading spaces. In the unset case the
    // replacement is empty and the line feed remains, so the hook keeps a blank line where the
    // core recipe loses it.
    want.replace(want.find("  # VESTAK_GO_CGO"), 17, c.hook);
    EXPECT_EQ(hook, want) << c.yaml;
  }
  // With Go not configured the setting is unset too, so the line after the marker is the blank
  // one.
  EXPECT_EQ(lines(renderAll("{}\n").at("just/vestak.just"))[1], "");
}

TEST(ManagedRender, PagesPreviewFollowsTheGenerator) {
  struct Case {
    const char* yaml;
    std::string site;
    std::string message;
  };
  // The first case names neither generator nor path and so tests both defaults. The backslashes in
  // the messages are doubled by C++; in the recipe the inner paths stand between \" pairs inside
  // one echo argument.
  for (const Case& c : std::vector<Case>{
           {"pages:\n  enabled: true\n", "site=\"pages\"",
            "echo \"Error: preview requires \\\"pages/index.html\\\". Add that file first.\" >&2"},
           {"pages:\n  enabled: true\n  generator: hugo\n  path: site\n", "site=\"site/public\"",
            "echo \"Error: preview requires built Pages output \\\"site/public/index.html\\\". Run hugo --source "
            "\\\"site\\\" first.\" >&2"},
           {"pages:\n  enabled: true\n  generator: jekyll\n  path: docs\n", "site=\"docs/_site\"",
            "echo \"Error: preview requires built Pages output \\\"docs/_site/index.html\\\". Run bundle exec jekyll "
            "build --source \\\"docs\\\" --destination \\\"docs/_site\\\" first.\" >&2"},
       }) {
    std::string pages = renderAll(c.yaml).at("just/pages.just");
    EXPECT_NE(pages.find("    " + c.site + "\n"), std::string::npos) << pages;
    EXPECT_NE(pages.find("      " + c.message + "\n"), std::string::npos) << pages;
    // A common prefix is searched for, so a leftover placeholder of either kind fails the test.
    EXPECT_EQ(pages.find("[[VESTAK_"), std::string::npos);
  }
}

TEST(ManagedRender, APagesPathWithBracesCannotOpenAJustInterpolation) {
  // The path has a pair, a closing pair and a run of three. The pair becomes four braces, the
  // closing pair stays, and the run becomes five.
  std::string pages = renderAll("pages:\n  enabled: true\n  path: \"a{{b}}{{{c\"\n").at("just/pages.just");
  EXPECT_NE(pages.find("    site=\"a{{{{b}}{{{{{c\"\n"), std::string::npos) << pages;
  EXPECT_EQ(escapeJustInterpolation("{{{"), "{{{{{");
  EXPECT_EQ(escapeJustInterpolation("}}{"), "}}{");
}

TEST(ManagedRender, EveryOwnedFileCarriesItsMarkerAndDisabledOnesGetNoEntry) {
  managedRenderedFiles files = renderAll(testing::kEverything);
  // The configuration enables everything, so the count equals the size of the fixed registry.
  EXPECT_EQ(files.size(), 38u);
  for (const managedRegistryEntry& e : fixedManagedRegistry()) {
    ASSERT_TRUE(files.count(e.Path)) << e.Path;
    EXPECT_EQ(stage::hasManagedMarker(files.at(e.Path), e.Path), marked(e.Policy)) << e.Path;
  }
  managedRenderedFiles off = renderAll("languages:\n  rust: false\n");
  EXPECT_EQ(off.count("just/rust.just"), 0u);
  config::Config cfg;
  // Disabled selections are neither an error nor an empty entry: the result has no key for them.
  Result<managedRenderedFiles> empty =
      renderManagedFiles(&cfg, {{fixedManagedRegistry()[18], false}, {fixedManagedRegistry()[19], false}});
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(ManagedRender, RefusalsWrapThePath) {
  config::Config cfg;
  // The path is still that of row 8, but policy and capability are changed, so the lookup succeeds
  // and the comparison of the whole entry fails.
  managedSelection changed{fixedManagedRegistry()[8], true};
  changed.Entry.Policy = managedPolicy::CapabilityFragment;
  changed.Entry.Capability = managedCapability::Go;
  EXPECT_EQ(renderManagedFiles(&cfg, {changed}).error().Message(),
            "managed destination \"just/vestak.just\" does not match the managed registry");
  EXPECT_EQ(renderManagedFiles(nullptr, {}).error().Message(), "managed file rendering requires a config");
  // Row 34 is enabled by hand while the configuration enables no server. The renderer for that
  // file refuses, and the outer call puts the path in front of its message.
  managedSelection mcp{fixedManagedRegistry()[34], true};
  EXPECT_EQ(renderManagedFiles(&cfg, {mcp}).error().Message(),
            "rendering \".mcp.json\": managed MCP destination \".mcp.json\" has no enabled server definitions");
  config::Config ebiten;
  ebiten.Languages = config::LanguageSettings{};
  ebiten.Languages->Go = false;
  ebiten.Languages->GoOptions = config::GoOptions{};
  // No selection is passed, so the error shows that the configuration is checked even when there
  // is nothing to render.
  ebiten.Languages->GoOptions->Ebitengine = config::EbitengineOptions{true, std::nullopt, false};
  EXPECT_EQ(renderManagedFiles(&ebiten, {}).error().Message(), "languages.go.ebitengine requires enabled Go");
  std::vector<managedRegistryEntry> registry = fixedManagedRegistry();
  // Row 0 is "justfile", which may not have a capability. The selections are empty here too, so
  // the registry is validated before any of them is looked at.
  registry[0].Capability = managedCapability::Go;
  EXPECT_EQ(renderManagedFilesFromRegistriesWithContext(&cfg, {}, registry, fixedManagedMCPRegistry(), "", "", "")
                .error()
                .Message(),
            "validating managed registry: managed registry destination \"justfile\" has an invalid capability");
  // The same row twice is refused while ordering, before either copy is rendered.
  EXPECT_EQ(renderManagedFiles(&cfg, {{fixedManagedRegistry()[0], true}, {fixedManagedRegistry()[0], true}})
                .error()
                .Message(),
            "ordering managed selections: managed plan contains duplicate destination \"justfile\"");
}

}  // namespace
}  // namespace vestak::managed
