// The starter page as a browser reads it: hostile names stay text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/pages/pages_starter.hpp"
#include "internal/pages/pages_test_support.hpp"
#include "test/support/browser.hpp"

namespace vestak::pages {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

size_t countOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class PagesBrowserTest : public PagesDirTest {};

TEST_F(PagesBrowserTest, ANameWithMarkupIsShownAsText) {
  config::Config cfg = ConfigFrom(
      "repository:\n  description: \"A <img src=x onerror=alert(1)> & \\\"quoted\\\" tool\"\npages:\n  enabled: "
      "true\n");
  pagesPreparation prep;
  prep.ProjectName = "<script>document.title='owned'</script>\"Tom\" & 'Jerry'";
  prep.RepoURL = "https://github.com/octo/hello";
  FileRows out = processPagesStarter(cfg, dir_.path(), stage::ApplyMode::ModeApply, prep);
  ASSERT_FALSE(out.err) << out.err.Message();

  testsupport::BrowserPage page = testsupport::LoadPage(dir_.Join("pages/index.html"));
  ASSERT_EQ(page.status, 0) << page.log;
  EXPECT_THAT(page.console, IsEmpty());
  // The serialised DOM escapes text again: markup shows as entities, and
  // the only elements are the template's own.
  EXPECT_THAT(page.dom, HasSubstr("<h1>&lt;script&gt;document.title='owned'&lt;/script&gt;\"Tom\" &amp; 'Jerry'</h1>"));
  EXPECT_THAT(page.dom,
              HasSubstr("<title>&lt;script&gt;document.title='owned'&lt;/script&gt;\"Tom\" &amp; 'Jerry'</title>"));
  EXPECT_EQ(countOf(page.dom, "<script"), 1u) << "only theme.js";
  EXPECT_THAT(page.dom, Not(HasSubstr("<img src=\"x\"")));
  EXPECT_THAT(page.dom, HasSubstr("A &lt;img src=x onerror=alert(1)&gt; &amp; \"quoted\" tool"));
  EXPECT_THAT(page.dom, Not(HasSubstr("owned</title>")));
}

}  // namespace
}  // namespace vestak::pages
