// The starter page as a browser reads it: hostile names stay text, and
// the page fits a phone's screen with the stylesheet framework it links.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// Has to match the starter's link character for character, because the phone test finds and
// replaces this text. It takes in the `crossorigin` attribute so that the replacement drops it
// too.
constexpr const char* kFrameworkLink =
    "href=\"https://cdn.jsdelivr.net/npm/@picocss/pico@2/css/pico.min.css\" crossorigin=\"anonymous\"";
constexpr const char* kFrameworkFile = "node_modules/@picocss/pico/css/pico.min.css";

// The framework the starter links, as scripts/install-deps --test installs
// it from the npm registry into the project's .tools; else from the
// node_modules beside an npm tool directory on the search path.
std::string frameworkStylesheet() {
  // The project's own copy wins over one found through the search path.
  std::string local = std::string(VESTAK_SOURCE_DIR) + "/.tools/" + kFrameworkFile;
  if (access(local.c_str(), R_OK) == 0) return local;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path bin(dir);
    // An entry `/x/node_modules/.bin` qualifies. Two steps up is `/x`, and kFrameworkFile brings
    // its own `node_modules`, which gives `/x/node_modules/@picocss/pico/css/pico.min.css`.
    if (bin.filename() != ".bin" || bin.parent_path().filename() != "node_modules") continue;
    std::string css = (bin.parent_path().parent_path() / kFrameworkFile).string();
    if (access(css.c_str(), R_OK) == 0) return css;
  }
  // Empty means not found, which the caller has to check before it uses the path.
  return "";
}

// A file that cannot be opened reads as an empty string, without an error of its own.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The value of attribute `name` on the dumped <html> element.
std::string rootAttribute(const std::string& dom, const std::string& name) {
  // The search stays inside the opening tag, so an attribute of the same name on another element
  // is not read. A missing tag or attribute gives an empty string.
  size_t tag = dom.find("<html");
  size_t close = dom.find('>', tag);
  if (tag == std::string::npos || close == std::string::npos) return "";
  std::string head = dom.substr(tag, close - tag);
  // The leading space keeps `theme` from being found inside `data-theme`.
  size_t at = head.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  // Skips the space, the name, the equals sign and the opening quote: for `data-theme` that is 10
  // + 3 = 13 characters.
  at += name.size() + 3;
  return head.substr(at, head.find('"', at) - at);
}

size_t countOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class PagesBrowserTest : public PagesDirTest {};

// Markup is placed in both the project name and the description. If the name's script ran, it
// would set the title to `owned`; if the image were a real element, its failed load would raise an
// alert.
TEST_F(PagesBrowserTest, ANameWithMarkupIsShownAsText) {
  config::Config cfg = ConfigFrom(
      "repository:\n  description: \"A <img src=x onerror=alert(1)> & \\\"quoted\\\" tool\"\npages:\n  enabled: "
      "true\n");
  pagesPreparation prep;
  prep.ProjectName = "<script>document.title='owned'</script>\"Tom\" & 'Jerry'";
  prep.RepoURL = "https://github.com/octo/hello";
  // The page has to be on disk for the browser to load it, hence the mode that applies changes.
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
  // A real element would be written out with quotes, as `src="x"`. The escaped text keeps the bare
  // `src=x`, so the two can be told apart.
  EXPECT_THAT(page.dom, Not(HasSubstr("<img src=\"x\"")));
  EXPECT_THAT(page.dom, HasSubstr("A &lt;img src=x onerror=alert(1)&gt; &amp; \"quoted\" tool"));
  // After a script that ran, the title would end in `owned</title>`. In the escaped title a quote
  // and more text follow the word.
  EXPECT_THAT(page.dom, Not(HasSubstr("owned</title>")));
}

// Writes the starter, changes the page so that it loads without a network and measures itself,
// then loads it in a phone's viewport once per colour scheme. The measurements come back as
// attributes on the root element.
TEST_F(PagesBrowserTest, TheHeaderFitsAPhoneInLightAndDark) {
  const std::string framework = frameworkStylesheet();
  ASSERT_FALSE(framework.empty()) << "the stylesheet framework is not installed (scripts/install-deps --test)";
  // Wiki and discussions give the header its longest row of links.
  config::Config cfg = ConfigFrom(
      "repository:\n  description: Bespoke project templates.\n  has_wiki: true\n  has_discussions: true\n"
      "pages:\n  enabled: true\n");
  pagesPreparation prep;
  prep.ProjectName = "an-unusually-long-project-name";
  prep.RepoURL = "https://github.com/octo/an-unusually-long-project-name";
  FileRows out = processPagesStarter(cfg, dir_.path(), stage::ApplyMode::ModeApply, prep);
  ASSERT_FALSE(out.err) << out.err.Message();

  // Offline: the framework from the project's tools in place of the
  // content network, and a probe that reports the laid-out page.
  const std::string index = dir_.Join("pages/index.html");
  std::string html = readAll(index);
  // Has to hold before the replacement below, where a failed find would make replace throw.
  ASSERT_THAT(html, HasSubstr(kFrameworkLink));
  // A file page may not load a stylesheet across origins: the copy is
  // linked plainly.
  html.replace(html.find(kFrameworkLink), std::string(kFrameworkLink).size(), "href=\"pico.min.css\"");
  // Shows that the long row of links is really there; without it the measurements would prove
  // little.
  ASSERT_THAT(html, HasSubstr("<a target=\"_blank\" rel=\"noopener noreferrer\" href=\"https://github.com/octo/"
                              "an-unusually-long-project-name/discussions\">Discussions</a>"));
  // Runs at the end of the body, when the header exists. A link overlaps the brand when the two
  // boxes cross both sideways and downwards. Half a pixel is allowed at the screen's edges for
  // fractional layout. The text ends in `</body>` because it takes the place of that tag.
  const std::string probe = R"(<script>
(function () {
  var root = document.documentElement;
  var brand = document.querySelector(".site-header .brand").getBoundingClientRect();
  var overlaps = 0, outside = 0;
  document.querySelectorAll(".site-header nav ul:last-of-type > li").forEach(function (li) {
    var r = li.getBoundingClientRect();
    if (r.right > root.clientWidth + 0.5 || r.left < -0.5) outside++;
    if (r.left < brand.right && r.right > brand.left && r.top < brand.bottom && r.bottom > brand.top) overlaps++;
  });
  var nav = getComputedStyle(document.querySelector(".site-header nav"));
  root.setAttribute("data-framework", nav.display === "flex" ? "applied" : "missing");
  root.setAttribute("data-scroll-width", String(root.scrollWidth));
  root.setAttribute("data-header-overlaps", String(overlaps));
  root.setAttribute("data-header-outside", String(outside));
})();
</script>
</body>)";
  // Replaces the last closing tag; 7 is the length of `</body>`.
  html.replace(html.rfind("</body>"), 7, probe);
  writeAll(index, html);
  // The changed link is relative, so the copy has to lie beside the page.
  std::filesystem::copy_file(framework, dir_.Join("pages/pico.min.css"));

  const std::string shots = testsupport::ArtefactDir("pages-phone");
  // The same page is loaded both times and the viewport's colour scheme alone differs, so
  // `data-theme` has to follow it.
  for (bool dark : {false, true}) {
    const std::string theme = dark ? "dark" : "light";
    testsupport::Viewport phone{390, 844, dark};
    testsupport::BrowserPage page = testsupport::LoadPageIn(index, phone);
    ASSERT_EQ(page.status, 0) << page.log;
    EXPECT_THAT(page.console, IsEmpty()) << theme;
    EXPECT_EQ(rootAttribute(page.dom, "data-theme"), theme);
    const std::string width = rootAttribute(page.dom, "data-scroll-width");
    // Stops here when the attribute is missing, since std::stoi throws on an empty string.
    ASSERT_FALSE(width.empty()) << "the probe did not run";
    EXPECT_EQ(rootAttribute(page.dom, "data-framework"), "applied") << "the framework's header layout is in use";
    // A scroll width above the 390 pixels of the viewport would mean that the page scrolls
    // sideways.
    EXPECT_LE(std::stoi(width), 390) << theme << ": document.documentElement.scrollWidth";
    EXPECT_EQ(rootAttribute(page.dom, "data-header-overlaps"), "0") << theme << ": a header link covers the brand";
    EXPECT_EQ(rootAttribute(page.dom, "data-header-outside"), "0") << theme << ": a header link is off the screen";

    const std::string png = shots + "/starter-390-" + theme + ".png";
    testsupport::BrowserPage shot = testsupport::ScreenshotPageIn(index, png, phone);
    ASSERT_EQ(shot.status, 0) << shot.log;
    // The image has the size of the viewport, one image pixel to each layout pixel.
    EXPECT_EQ(testsupport::PNGSize(png), (std::pair<unsigned, unsigned>{390, 844})) << png;
  }
}

}  // namespace
}  // namespace vestak::pages
