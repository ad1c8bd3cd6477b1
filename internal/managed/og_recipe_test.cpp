/*
 * Covers the Open Graph arguments from quoting up to the rendered recipe. `lines()` chains
 * stylesheet, arguments and formatting as the renderer does, but without a template or social
 * validation, so a wrong argument shows up on its own. Footer and stylesheet choices are tested
 * directly, and the refusal cases compare exact messages.
 */
#include <gtest/gtest.h>

#include "internal/managed/og_recipe.hpp"
#include "internal/managed/render.hpp"
#include "internal/managed/test_config.hpp"
#include "internal/swatch/registry.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::managed {
namespace {

using testing::loadConfig;

std::vector<std::string> lines(const std::string& yaml, const std::string& owner, const std::string& repo,
                               const std::string& root = "") {
  // `cfg` has to be a named local, as the later calls take its address.
  config::Config cfg = loadConfig(yaml);
  Result<std::string> css = resolveOGStyleCSS(&cfg, root);
  EXPECT_TRUE(css.ok());
  Result<std::vector<std::string>> out = formatOGArgs(buildOGArgs(&cfg, owner, repo, *css));
  EXPECT_TRUE(out.ok()) << out.error().Message();
  return out.ok() ? *out : std::vector<std::string>{};
}

TEST(ManagedOGRecipe, QuotingKeepsEveryValueOneWordWithoutAJustInterpolation) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"it's", "'it'\\''s'"}, {"{{name}}", "'{''{name}}'"}, {"{{{", "'{''{''{'"}, {"", "''"},
      {"$HOME `x`", "'$HOME `x`'"}, {"{'{", "'{'\\''{'"},
  };
  // In "{'{" the escaped quote already separates the braces, so no extra `''` is expected there.
  for (const Case& c : cases) EXPECT_EQ(shellQuoteJustArg(c.in), c.out) << c.in;
}

TEST(ManagedOGRecipe, ArgumentsInTheirOrderWithTheirDefaults) {
  // Output and theme are the two arguments with defaults; the others vanish when their source is
  // empty.
  EXPECT_EQ(lines("{}\n", "", ""), (std::vector<std::string>{"--output 'pages/og.png'", "--theme 'dark'"}));
  // One value for each treatment: the emoji and blank after it leave the tagline, " linux " is
  // trimmed, the homepage loses its scheme and both slashes, and the empty terminal line stays as
  // `''`.
  EXPECT_EQ(lines("repository:\n  description: \"Fast builds 🚀 \"\n  homepage: https://example.org//\n"
                  "pages:\n  enabled: true\n  path: site\nsocial:\n  enabled: true\n  theme: light\n"
                  "  accent: \"#112233\"\n  platforms: \" linux \"\n  og:\n    output: site/card.png\n"
                  "    include_preview: true\n    terminal:\n      - \"$ make\"\n      - \"\"\n",
                  "octo", "hello-world"),
            (std::vector<std::string>{"--output 'site/card.png'", "--theme 'light'", "--style-css 'site/style.css'",
                                      "--accent '#112233'", "--title 'Hello World'", "--tagline 'Fast builds'",
                                      "--footer 'example.org'", "--platforms 'linux'", "--include-preview",
                                      "--terminal-line '$ make'", "--terminal-line ''"}));
}

TEST(ManagedOGRecipe, FooterAndStylesheet) {
  config::Config none;
  EXPECT_EQ(resolveOGFooter(&none, "", ""), "");
  EXPECT_EQ(resolveOGFooter(&none, "o", "r"), "github.com/o/r");
  EXPECT_EQ(resolveOGFooter(&none, "o", "r", "GHE.example:8443"), "ghe.example:8443/o/r");
  config::Config scheme = loadConfig("repository:\n  homepage: \"https:///\"\n");
  EXPECT_EQ(resolveOGFooter(&scheme, "o", "r"), "github.com/o/r");
  config::Config cname = loadConfig("pages:\n  cname: docs.example.org\nrepository:\n  homepage: https://x.org\n");
  EXPECT_EQ(resolveOGFooter(&cname, "o", "r"), "docs.example.org");
  EXPECT_EQ(trimURLScheme(" https://http://a/b// "), "a/b");

  testsupport::TempDir dir;
  // With Pages disabled the disk decides: nothing there gives "", a regular file gives its path,
  // and an empty root gives "" again without a lookup.
  config::Config off = loadConfig("pages:\n  enabled: false\n");
  EXPECT_EQ(*resolveOGStyleCSS(&off, dir.path()), "");
  dir.WriteFile("pages/style.css", "x\n");
  EXPECT_EQ(*resolveOGStyleCSS(&off, dir.path()), "pages/style.css");
  EXPECT_EQ(*resolveOGStyleCSS(&off, ""), "");
  // The file must go first, because `symlink` fails when the name exists. The link's target plays
  // no part, since links are not followed.
  std::remove(dir.Join("pages/style.css").c_str());
  ASSERT_EQ(::symlink("/etc/hostname", dir.Join("pages/style.css").c_str()), 0);
  EXPECT_EQ(*resolveOGStyleCSS(&off, dir.path()), "");
  // Enabled Pages name the stylesheet even with no root to look in.
  config::Config on = loadConfig("pages:\n  enabled: true\n");
  EXPECT_EQ(*resolveOGStyleCSS(&on, ""), "pages/style.css");
}

TEST(ManagedOGRecipe, RefusalsComeInTheirOrder) {
  std::string tmpl = *swatch::Content("just/og.just");
  // The loader refuses these already; the recipe refuses them on its own too.
  config::Config lf;
  // Built by hand so that the bad value gets past the loader.
  lf.Social = model::SocialSettings{};
  lf.Social->OG = model::SocialOGSettings{};
  lf.Social->OG->Terminal = std::vector<std::string>{"a\nb"};
  EXPECT_EQ(renderManagedOG(&lf, tmpl, "", "o", "r").error().Message(),
            "validating social Open Graph recipe: social.og.terminal[0]: line contains control characters");
  // The same value handed straight to the formatter gets a different message, which shows that the
  // two checks are independent.
  EXPECT_EQ(formatOGArgs({{"--terminal-line", "a\nb", false}}).error().Message(),
            "managed Open Graph argument --terminal-line contains unsupported control characters");
  config::Config cr;
  cr.Repository = model::RepositorySettings{};
  // The description is not covered by the social validation, so the formatter is what stops it.
  // The CR sits mid-text, where trimming cannot remove it.
  cr.Repository->Description = std::string("a\rb");
  EXPECT_EQ(renderManagedOG(&cr, tmpl, "", "o", "r").error().Message(),
            "managed Open Graph argument --tagline contains unsupported control characters");
  // The length 3 is needed to carry the NUL; without it the string would be just "a".
  EXPECT_EQ(formatOGArgs({{"--image", std::string("a\0b", 3), false}}).error().Message(),
            "managed Open Graph argument --image contains unsupported control characters");
  config::Config fine;
  EXPECT_EQ(renderManagedOG(&fine, "x\n", "", "", "").error().Message(),
            "managed Open Graph template must contain one [[VESTAK_OG_ARGS]] placeholder");
  Result<std::string> ok = renderManagedOG(&fine, tmpl, "", "", "");
  ASSERT_TRUE(ok.ok());
  // Pins the layout: both lines at eight blanks, the first indented by the template, the second by
  // the join, with the closing parenthesis directly after.
  EXPECT_NE(ok->find("\n        --output 'pages/og.png'\n        --theme 'dark'\n    )\n"), std::string::npos) << *ok;
}

}  // namespace
}  // namespace vestak::managed
