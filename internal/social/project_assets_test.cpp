/*
 * Exercises how a project's title, description, icon, preview and footer address are resolved from
 * a YAML configuration and files on disk. Most cases follow one path: parse turns YAML into a
 * Config, files are written through dir_, ResolveProjectAssets reads them through root_, and the
 * resulting record or exact error message is compared. Steps within a fixture test share one
 * directory, so files left by an earlier step affect the later ones. The plain tests call the
 * small helpers for repository names, footer addresses and relative paths directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/config/load.hpp"
#include "internal/files/rooted_test_fixture.hpp"
#include "internal/social/project_assets.hpp"

namespace vestak::social {
namespace {

using ProjectAssetsTest = files::RootedDirTest;

// EXPECT_TRUE does not stop the test, so a rejected YAML text is reported here and the caller
// carries on with a default Config rather than dereferencing a failed result.
config::Config parse(const std::string& yaml) {
  auto cfg = config::parseAndValidate(yaml, "config");
  EXPECT_TRUE(cfg.ok()) << cfg.error().Message();
  return cfg.ok() ? *cfg : config::Config{};
}

TEST(ProjectTitleTest, RepoNameAndFooterAddress) {
  EXPECT_EQ(parseRepoName(" o/r "), std::make_pair(std::string("o"), std::string("r")));
  for (const char* bad : {"o/r/x", "/r", "o/", "plain"}) EXPECT_EQ(parseRepoName(bad), std::make_pair(std::string(), std::string())) << bad;
  config::Config cname = parse("pages:\n  cname: docs.example.org\nrepository:\n  homepage: https://home.example\n");
  EXPECT_EQ(resolveFooterURL(&cname, "o", "r"), "https://docs.example.org");
  config::Config http;
  // The CNAME is set on the struct directly, so its spaces and its scheme reach resolveFooterURL
  // without passing through parseAndValidate. An address that already has a scheme must not get a
  // second one.
  http.Pages.emplace().CNAME = " http://plain.example ";
  EXPECT_EQ(resolveFooterURL(&http, "o", "r"), "http://plain.example");
  config::Config home = parse("repository:\n  homepage: ' https://home.example '\n");
  EXPECT_EQ(resolveFooterURL(&home, "o", "r"), "https://home.example");
  // Without a configuration the address is built from owner and repository, and a missing owner
  // gives an empty result instead of a broken address.
  EXPECT_EQ(resolveFooterURL(nullptr, "o", "r"), "https://github.com/o/r");
  EXPECT_EQ(resolveFooterURL(nullptr, "", "r"), "");
}

TEST_F(ProjectAssetsTest, ResolvesTheRecordFromConfigurationAndFiles) {
  // The YAML escape in the description decodes to an emoji followed by a space; the expected
  // Description below has lost both.
  config::Config cfg = parse(
      "repository:\n  description: \"Bespoke templates \\U0001F680 \"\nsocial:\n  platforms: Linux · macOS\n");
  dir_.WriteFile("pages/icon.png", "png");
  dir_.WriteFile("pages/icon.svg", "<svg/>");
  // The directory argument is empty, yet the icon is found under pages, so an empty argument
  // selects that default. With both formats present the SVG wins over the PNG.
  auto a = ResolveProjectAssets(&root_, "", &cfg, "owner/hello-world");
  ASSERT_TRUE(a.ok()) << a.error().Message();
  EXPECT_EQ(a->Title, "Hello World");
  EXPECT_EQ(a->Description, "Bespoke templates");
  EXPECT_EQ(a->IconPath, "pages/icon.svg");
  EXPECT_EQ(a->IconFormat, "svg");
  EXPECT_EQ(a->FooterURL, "https://github.com/owner/hello-world");
  EXPECT_EQ(a->Platforms, "Linux · macOS");
  EXPECT_EQ(a->PreviewKind, "none");

  // The unlink is asserted because the PNG fallback is reached only once the SVG is really gone.
  ASSERT_EQ(::unlink(dir_.Join("pages/icon.svg").c_str()), 0);
  a = ResolveProjectAssets(&root_, "pages", &cfg, "owner/hello-world");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->IconPath, "pages/icon.png");
  EXPECT_EQ(a->IconFormat, "png");

  Symlink("icon.png", "pages/icon.svg");  // a link fails even beside a real icon.png
  a = ResolveProjectAssets(&root_, "pages", &cfg, "owner/hello-world");
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().Message(), "\"pages/icon.svg\" is a symlink");

  // One byte more than the limit of 2097152. A separate site directory is used because the symlink
  // left in pages would fail first.
  dir_.WriteFile("site/icon.png", std::string(2097153, 'x'));
  a = ResolveProjectAssets(&root_, "site", &cfg, "o/r");
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().Message(), "\"site/icon.png\" exceeds maximum size of 2097152 bytes");
}

TEST_F(ProjectAssetsTest, PreviewIsLookedAtOnlyWhenSwitchedOn) {
  // The image does not exist, but include_preview is absent, so the missing file causes no error.
  config::Config off = parse("social:\n  og:\n    image: missing.png\n");
  auto a = ResolveProjectAssets(&root_, "pages", &off, "o/r");
  ASSERT_TRUE(a.ok()) << a.error().Message();
  EXPECT_EQ(a->PreviewKind, "none");

  config::Config missing = parse("social:\n  og:\n    include_preview: true\n    image: missing.png\n");
  a = ResolveProjectAssets(&root_, "pages", &missing, "o/r");
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().Message(), "social.og.image \"missing.png\" does not exist");

  dir_.WriteFile("shots/a.png", "x");
  config::Config image = parse("social:\n  og:\n    include_preview: true\n    image: shots/a.png\n");
  a = ResolveProjectAssets(&root_, "pages", &image, "o/r");
  ASSERT_TRUE(a.ok()) << a.error().Message();
  EXPECT_EQ(a->PreviewKind, "image");
  EXPECT_EQ(a->PreviewImage, "shots/a.png");

  config::Config terminal = parse("social:\n  og:\n    include_preview: true\n    terminal: [\"$ vestak\", ok]\n");
  a = ResolveProjectAssets(&root_, "pages", &terminal, "o/r");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->PreviewKind, "terminal");
  EXPECT_THAT(a->TerminalLines, ::testing::ElementsAre("$ vestak", "ok"));
  // The configuration is unchanged here: the mere presence of demo-still.png turns the preview
  // from terminal to image.
  dir_.WriteFile("pages/demo-still.png", "x");
  a = ResolveProjectAssets(&root_, "pages", &terminal, "o/r");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->PreviewKind, "image");
  EXPECT_EQ(a->PreviewImage, "pages/demo-still.png");
}

TEST(CleanRelativeFileTest, RefusesPathsOutsideTheProject) {
  EXPECT_EQ(*cleanRelativeFile(" ./a//b.png "), "a/b.png");
  struct Case {
    const char* in;
    const char* err;
  };
  // Messages quote the input as given: blanks stay, and a backslash appears doubled. A single dot
  // is refused because it names the root itself rather than a file below it.
  const Case cases[] = {{"../x.png", "social asset path \"../x.png\" escapes project root"},
                        {".", "social asset path \".\" escapes project root"},
                        {"/x.png", "social asset path \"/x.png\" must be a relative path"},
                        {"a\\b.png", "social asset path \"a\\\\b.png\" must be a relative path"},
                        {"  ", "social asset path \"  \" must be a relative path"}};
  for (const Case& c : cases) {
    auto r = cleanRelativeFile(c.in);
    ASSERT_FALSE(r.ok()) << c.in;
    EXPECT_EQ(r.error().Message(), c.err);
  }
}

}  // namespace
}  // namespace vestak::social
