/*
 * Checks how the site address is worked out, how the home page is filled in, and what a starter
 * run does to a project directory. The address and content tests call their functions on
 * configurations held in memory, while the fixture tests run processPagesStarter and
 * pagesStarterInterrupted against files below `dir_`. Expected bytes mostly come from the swatch
 * catalogue itself, so only the quoted snippets of the home page tie these tests to its wording.
 */
#include <ctime>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/pages/pages_starter.hpp"
#include "internal/pages/pages_test_support.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::pages {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The capital in the owner matters: the site address must come out as "octo.github.io", while
// links to the repository keep "Octo".
constexpr const char* kURL = "https://github.com/Octo/hello";

TEST(PagesCNAMETest, TheDeclaredDomainBecomesAnAddress) {
  struct cnameCase {
    std::optional<std::string> cname;
    std::string address;
  };
  // An absent domain and an empty one must give the same result.
  const cnameCase cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"  docs.example.org//  ", "https://docs.example.org/"},
      {"http://docs.example.org/", "http://docs.example.org/"},
      {"https://docs.example.org", "https://docs.example.org/"},
      {" / ", ""},
  };
  for (const cnameCase& c : cases) {
    config::Config cfg;
    cfg.Pages.emplace();
    cfg.Pages->CNAME = c.cname;
    EXPECT_EQ(pagesConfiguredCNAME(cfg), c.address) << c.cname.value_or("(absent)");
  }
}

// The address needs exactly an owner and a repository after the host; one part or three give an
// empty string instead of a guess.
TEST(PagesSiteURLTest, TheRepositoryGivesItsPagesAddressUnlessADomainIsDeclared) {
  struct siteCase {
    std::string repoURL;
    std::string site;
  };
  // In the second case the blanks, the last slash and one ".git" are dropped, the owner is
  // lower-cased for the host name, and the result is https although the input was http. Only one
  // ".git" goes, so "hello.git.git" keeps "hello.git", and a bare ".git" leaves no repository
  // name.
  const siteCase cases[] = {
      {"https://github.com/Octo/hello", "https://octo.github.io/hello/"},
      {" http://github.com/Octo/hello.git/ ", "https://octo.github.io/hello/"},
      {"https://github.com/Octo/hello.git.git", "https://octo.github.io/hello.git/"},
      {"", ""},
      {"ftp://github.com/octo/hello", ""},
      {"https:///octo/hello", ""},
      {"https://github.com/octo", ""},
      {"https://github.com/octo/.git", ""},
      {"https://github.com/octo/hello/tree", ""},
  };
  // This configuration has no Pages section during the loop, so the function must cope with its
  // absence.
  config::Config cfg;
  for (const siteCase& c : cases) EXPECT_EQ(pagesSiteURL(cfg, c.repoURL), c.site) << c.repoURL;

  // Once a domain is declared it wins, even though the repository address would also give a site.
  cfg.Pages.emplace();
  cfg.Pages->CNAME = "docs.example.org";
  EXPECT_EQ(pagesSiteURL(cfg, kURL), "https://docs.example.org/");
}

// The description contains placeholder text itself. It must reach the page as written, which fails
// if the filled page is searched for placeholders a second time.
TEST(PagesStarterContentTest, PlaceholdersAreFilledEscapedAndNotScannedAgain) {
  config::Config cfg = ConfigFrom(
      "license: MIT\nrepository:\n  description: \"Fast <b>&</b> {{YEAR}} {{PROJECT_NAME}}\"\npages:\n  enabled: "
      "true\n");
  pagesPreparation prep;
  // The name contains all five characters that htmlEscape replaces.
  prep.ProjectName = "<script>alert(\"x\")</script>&'";
  prep.RepoURL = kURL;
  Result<std::string> page = pagesStarterContent(cfg, prep, "pages/index.html");
  ASSERT_TRUE(page.ok()) << page.error().Message();
  EXPECT_THAT(*page, HasSubstr("<title>&lt;script&gt;alert(&#34;x&#34;)&lt;/script&gt;&amp;&#39;</title>"));
  EXPECT_THAT(*page, Not(HasSubstr("<script>alert")));
  EXPECT_THAT(
      *page,
      HasSubstr("<meta name=\"description\" content=\"Fast &lt;b&gt;&amp;&lt;/b&gt; {{YEAR}} {{PROJECT_NAME}}\">"));
  EXPECT_THAT(*page, HasSubstr("<meta property=\"og:url\" content=\"https://octo.github.io/hello/\">"));
  EXPECT_THAT(*page, HasSubstr("<meta property=\"og:image\" content=\"https://octo.github.io/hello/og.png\">"));
  // The page shows the local year, and tm_year counts from 1900, so 125 stands for 2025.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_THAT(*page, HasSubstr("<span class=\"year\">" + std::to_string(local.tm_year + 1900) + "</span>"));
  // The regions are rendered with the repository address.
  EXPECT_THAT(*page, HasSubstr("href=\"https://github.com/Octo/hello?tab=MIT-1-ov-file\">License</a>"));
  EXPECT_THAT(*page, HasSubstr("href=\"https://github.com/Octo/hello/releases\">Download</a>"));

  // The other starter files are the catalogue's bytes.
  EXPECT_EQ(pagesStarterContent(cfg, prep, "pages/theme.js").value_or(""),
            swatch::Content("pages/theme.js").value_or("?"));
}

TEST(PagesStarterContentTest, ANameAndDescriptionStandInBeforeTheRepositoryIsKnown) {
  config::Config cfg = ConfigFrom("repository:\n  description: \"\"\npages:\n  enabled: true\n");
  pagesPreparation prep;
  Result<std::string> page = pagesStarterContent(cfg, prep, "pages/index.html");
  ASSERT_TRUE(page.ok()) << page.error().Message();
  EXPECT_THAT(*page, HasSubstr("<h1>Your project</h1>"));
  EXPECT_THAT(*page, HasSubstr("<p class=\"lead\">" + std::string(kDefaultPagesDescription) + "</p>"));
  // Without a repository address or a domain the tag stays, with an empty value.
  EXPECT_THAT(*page, HasSubstr("<meta property=\"og:url\" content=\"\">"));
  // The region's markers stay on the page even when there is nothing to put between them.
  EXPECT_THAT(*page, HasSubstr("<!-- vestak:navigation:start -->\n          <!-- vestak:navigation:end -->"));
}

// Each test changes `prep` or `cfg` before the run. An empty `prep.Path` puts the starter into
// "pages".
class PagesStarterTest : public PagesDirTest {
 protected:
  pagesPreparation prep;
  config::Config cfg = ConfigFrom("pages:\n  enabled: true\n");
};

TEST_F(PagesStarterTest, APreviewReportsTheFourFilesAndWritesNothing) {
  FileRows out = processPagesStarter(cfg, dir_.path(), stage::ApplyMode::ModePreview, prep);
  // The rows follow the catalogue, home page first, although on disk the home page is written
  // last.
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_THAT(out.value, ElementsAre(stage::SwatchResult{"pages/index.html", stage::SwatchCategory::WouldCopy, {}},
                                    stage::SwatchResult{"pages/style.css", stage::SwatchCategory::WouldCopy, {}},
                                    stage::SwatchResult{"pages/theme.js", stage::SwatchCategory::WouldCopy, {}},
                                    stage::SwatchResult{"pages/icon.svg", stage::SwatchCategory::WouldCopy, {}}));
  // A preview must not even create the source directory.
  EXPECT_FALSE(dir_.Exists("pages"));
}

TEST_F(PagesStarterTest, ANestedSourceIsCreatedWithItsParents) {
  prep.Path = "docs/site";
  prep.ProjectName = "hello";
  prep.RepoURL = kURL;
  FileRows out = processPagesStarter(cfg, dir_.path(), stage::ApplyMode::ModeApply, prep);
  ASSERT_FALSE(out.err) << out.err.Message();
  ASSERT_EQ(out.value.size(), 4u);
  // The catalogue's "pages/" prefix is replaced by the source path, so "pages/index.html" becomes
  // "docs/site/index.html".
  EXPECT_EQ(out.value[0].Path, "docs/site/index.html");
  EXPECT_EQ(Mode("docs"), 0755u);
  EXPECT_EQ(Mode("docs/site"), 0755u);
  for (const char* name : {"index.html", "style.css", "theme.js", "icon.svg"}) {
    EXPECT_EQ(Mode(std::string("docs/site/") + name), 0644u) << name;
  }
  EXPECT_THAT(dir_.ReadFile("docs/site/index.html"), HasSubstr("<h1>hello</h1>"));
  EXPECT_EQ(dir_.ReadFile("docs/site/icon.svg"), swatch::Content("pages/icon.svg").value_or("?"));

  // The home page now exists, so the directory counts neither as empty nor as an interrupted
  // starter, and a second run must refuse it without rows.
  FileRows again = processPagesStarter(cfg, dir_.path(), stage::ApplyMode::ModeApply, prep);
  EXPECT_EQ(again.err.Message(), "pages starter destination \"docs/site\" is no longer empty");
  EXPECT_TRUE(again.value.empty());
}

TEST_F(PagesStarterTest, AStarterFileSetToNeverStopsItBeforeAnythingIsWritten) {
  // The entry names the catalogue path. The file is second in catalogue order, so a check made
  // file by file while writing could already have left something behind.
  cfg = ConfigFrom("pages:\n  enabled: true\nswatches:\n  - path: pages/style.css\n    alteration: never\n");
  // The preview must give the same refusal as the real run, or it would promise copies that cannot
  // happen.
  for (stage::ApplyMode mode : {stage::ApplyMode::ModePreview, stage::ApplyMode::ModeApply}) {
    FileRows out = processPagesStarter(cfg, dir_.path(), mode, prep);
    EXPECT_EQ(out.err.Message(), "pages starter requires pages/style.css, but its alteration mode is never");
    EXPECT_TRUE(out.value.empty());
  }
  EXPECT_FALSE(dir_.Exists("pages"));
}

TEST_F(PagesStarterTest, ASourceThatIsAFileIsRefused) {
  dir_.WriteFile("pages", "x");
  FileRows out = processPagesStarter(cfg, dir_.path(), stage::ApplyMode::ModePreview, prep);
  EXPECT_EQ(out.err.Message(), "pages source parent \"pages\" is not a directory");
}

// What a killed run left of the starter is finished; anything that is not
// byte for byte the starter's, or a home page, belongs to the user.
TEST_F(PagesStarterTest, OnlyAStarterCutShortIsTakenForAnInterruptedOne) {
  // The "?" stands in for a missing catalogue entry.
  const std::string css = swatch::Content("pages/style.css").value_or("?");
  const std::string icon = swatch::Content("pages/icon.svg").value_or("?");
  // For temporaries the name decides and the content does not: "ha" and an empty file both pass,
  // but the part before ".tmp-" must be a starter file's name. Finished files must match the
  // catalogue, so one added line makes the directory the user's.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    bool interrupted;
  } cases[] = {
      {"one file", {{"style.css", css}}, true},
      {"two files and a temporary", {{"style.css", css}, {"icon.svg", icon}, {"theme.js.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ha"}}, true},
      {"a temporary alone", {{"style.css.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", ""}}, true},
      {"an edited file", {{"style.css", css + "/* mine */\n"}}, false},
      {"a home page", {{"style.css", css}, {"index.html", "<html></html>"}}, false},
      {"a file of the user's", {{"style.css", css}, {"notes.txt", "x"}}, false},
      {"a temporary of another name", {{"site.css.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", ""}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with a fresh directory, or files of the case before would change the
    // answer.
    std::filesystem::remove_all(dir_.Join("pages"));
    Mkdir("pages");
    for (const auto& [name, content] : c.files) dir_.WriteFile("pages/" + name, content);
    Result<bool> got = pagesStarterInterrupted(root_, "pages");
    // A directory that belongs to the user is an answer of false, not an error.
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_EQ(*got, c.interrupted);
  }
  // A link named like a starter file is not the starter's.
  std::filesystem::remove_all(dir_.Join("pages"));
  Mkdir("pages");
  Symlink("../elsewhere.css", "pages/style.css");
  // The fallback is true, so an error fails this check as well.
  EXPECT_FALSE(pagesStarterInterrupted(root_, "pages").value_or(true));
}

TEST_F(PagesStarterTest, AnInterruptedStarterIsFinishedWithItsRows) {
  prep.ProjectName = "hello";
  prep.RepoURL = kURL;
  Mkdir("pages");
  dir_.WriteFile("pages/style.css", swatch::Content("pages/style.css").value_or("?"));
  dir_.WriteFile("pages/theme.js.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", "half");
  FileRows out = processPagesStarter(cfg, dir_.path(), stage::ApplyMode::ModeApply, prep);
  ASSERT_FALSE(out.err) << out.err.Message();
  // The finished run reports all four files, including the stylesheet that was already in place.
  EXPECT_EQ(out.value.size(), 4u);
  EXPECT_THAT(dir_.ReadFile("pages/index.html"), HasSubstr("<h1>hello</h1>"));
  // The file must be whole; the "half" in the leftover temporary must not end up in it.
  EXPECT_EQ(dir_.ReadFile("pages/theme.js"), swatch::Content("pages/theme.js").value_or("?"));
  EXPECT_FALSE(dir_.Exists("pages/theme.js.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

}  // namespace
}  // namespace vestak::pages
