// Every static card of a table of projects, checked by the real renderers:
// xmllint, rsvg-convert, and headless Chromium with the cards inline (text
// within each card's box) and as images the way a README shows them.

#include <filesystem>
#include <fstream>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/social/card_checks_test_support.hpp"
#include "internal/social/cards.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::social {
namespace {

// One row of the table. The texts reach the hero and demo cards; the other cards take the theme
// alone, so for them the rows differ only by colour.
struct project {
  std::string name;
  std::string title;
  std::string description;
  std::string footer;
  std::string platforms;
  std::string iconKind;  // "", "svg", "png"
  Theme theme;
};

// Uses one accent in the dark and light halves, where custom() leaves the accents alone and
// changes card backgrounds and text colours.
Theme lightAccent() {
  Theme t = DefaultTheme();
  t.Scheme = "light";
  t.Dark.Primary = t.Dark.PrimaryBackground = "#e4405f";
  t.Light.Primary = t.Light.PrimaryBackground = "#e4405f";
  t.Light.Background = "#fafafa";
  return t;
}

Theme custom() {
  Theme t = DefaultTheme();
  t.Dark.CardBackground = "#0b1020";
  t.Dark.Heading = "#ffe08a";
  t.Light.CardBackground = "#fffaf0";
  t.Light.Text = "#222222";
  return t;
}

// The rows stretch the layout in different ways: text too long for its lines, wide script without
// spaces, right-to-left script, and emoji, including a family built from three by zero-width
// joiners. `name` becomes a file name prefix and must stay unique, or cards overwrite each other.
std::vector<project> projects() {
  return {
      {"short", "Vestak", "Bespoke project templates for GitHub repositories.", "https://github.com/o/vestak", "",
       "", DefaultTheme()},
      {"long", "An Extraordinarily Long Project Name That Keeps Going And Going Without End",
       "This is a first long sentence about what the project does for its users. A second one follows it closely "
       "and explains more. A third makes sure that the tagline has to be cut somewhere.",
       "https://docs.an-extraordinarily-long-project-name.example.org/getting-started/introduction/",
       "Linux · macOS · Windows · FreeBSD · OpenBSD · Android · iOS", "svg", lightAccent()},
      {"cjk", "日本語のプロジェクト テンプレート",
       "リポジトリのための特注プロジェクトテンプレート。設定ファイル一つで全てのリポジトリを同じように整えます。🎉",
       "https://例え.jp/", "Linux · macOS", "png", custom()},
      {"rtl", "مشروع القوالب",
       "قوالب مشاريع مصممة خصيصاً لمستودعات جيت هب. תבניות פרויקט מותאמות אישית למאגרים.", "https://example.org",
       "לינוקס", "", DefaultTheme()},
      {"emoji", "Rocket 🚀 Tools ✨", "Fast 🚀 and shiny ✨ tools for everyone 🎉 👩‍👩‍👧", "", "🐧 🍎", "svg",
       DefaultTheme()},
  };
}

std::string makePNG(const std::string& dir, const std::string& name, int w, int h, const std::string& colour) {
  std::string svg = dir + "/" + name + ".src.svg";
  // The stream is a temporary, so the file is closed at the end of this statement, before
  // rsvg-convert reads it.
  std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
                     << "\"><rect width=\"100%\" height=\"100%\" fill=\"" << colour
                     << "\"/><circle cx=\"50%\" cy=\"50%\" r=\"30%\" fill=\"#ffffff\"/></svg>";
  std::string png = dir + "/" + name + ".png";
  auto r = testsupport::RunCommand({"rsvg-convert", "-o", png, svg});
  EXPECT_EQ(r.status, 0) << r.err;
  return testing::readFile(png);
}

const char* kSVGIcon =
    R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><defs><linearGradient id="g"><stop offset="0" stop-color="#f97316"/><stop offset="1" stop-color="#a855f7"/></linearGradient></defs><rect width="64" height="64" rx="14" fill="url(#g)"/><path d="M16 40 L32 16 L48 40 Z" fill="#fff"/><text x="32" y="56" font-size="10" text-anchor="middle" fill="#fff">icon</text></svg>)~";

// Every card of one project, by file name (without ".svg").
std::map<std::string, std::string> drawAll(const project& p, const std::string& pngIcon, const std::string& demo) {
  std::map<std::string, std::string> out;
  // Files a pair under two keys. A name used twice would replace the earlier cards without notice.
  auto add = [&](const std::string& name, const cardPair& pair) {
    out[name + "-dark"] = pair.dark;
    out[name + "-light"] = pair.light;
  };
  HeroOptions hero;
  hero.Title = p.title;
  hero.Description = p.description;
  hero.FooterURL = p.footer;
  hero.Platforms = p.platforms;
  hero.Theme = p.theme;
  if (p.iconKind == "svg") {
    hero.IconData = kSVGIcon;
    hero.IconFormat = "svg";
  } else if (p.iconKind == "png") {
    hero.IconData = pngIcon;
    hero.IconFormat = "png";
    hero.IconMIME = "image/png";
  }
  auto h = RenderHero(hero);
  // The message is streamed only when the check fails, so error() isn't called on a good result.
  EXPECT_TRUE(h.ok()) << h.error().Message();
  if (h.ok()) add("hero", *h);
  for (const char* key : {"website", "discord", "github_sponsors", "telegram", "email"}) {
    auto pill = RenderLinkPill(key, "", p.theme);
    EXPECT_TRUE(pill.ok());
    if (pill.ok()) add(std::string("link-") + key, *pill);
  }
  CommunityBannerOptions community;
  community.Platform = "discord";
  community.Theme = p.theme;
  add("community", *RenderCommunityBanner(community));
  community.Platform = "discussions";
  community.Discussions = 1234567;
  add("community-live", *RenderCommunityBanner(community));
  // The options carry over from card to card: Discussions is still 1234567 here.
  community.Platform = "telegram";
  community.Online = 1234;
  community.Members = 56789;
  add("community-live-telegram", *RenderCommunityBanner(community));
  for (const char* host : {"apt", "rpm", "brew", "scoop", "flatpak", "nix"}) add(std::string("pkg-") + host, *RenderPackageCard(host, p.theme));
  // The project's own title goes in, so the demo heading meets the long, wide and right-to-left
  // texts too.
  auto d = RenderDemo(p.title, demo, "image/png", 1280, 720, p.theme);
  EXPECT_TRUE(d.ok());
  if (d.ok()) add("demo", *d);
  add("sponsors", RenderSponsors("", "", "", p.theme));
  add("footer", RenderFooter(p.theme));
  return out;
}

// Needs xmllint, rsvg-convert, pngcheck and Chromium to run. Checks on single cards are EXPECTs,
// so one run reports them all; ASSERTs guard output that later steps read.
TEST(CardRenderingTest, EveryCardRendersCleanlyInEveryRenderer) {
  std::string dir = testing::artefactDir("cards");
  std::string pngIcon = makePNG(dir, "icon-src", 96, 96, "#0172ad");
  std::string demo = makePNG(dir, "demo-src", 1280, 720, "#13171f");
  std::vector<std::string> files;
  std::string inlinePage = "<!doctype html><html><body style=\"margin:0;background:#ffffff\">";
  std::string imgPage = "<!doctype html><html><body style=\"margin:8px;background:#ffffff\">";
  for (const project& p : projects()) {
    // Drawn twice from equal inputs and compared as whole maps, so a difference between two
    // drawings in one process shows. A project gives 18 pairs, or 36 files, so the five rows make
    // 180.
    auto first = drawAll(p, pngIcon, demo);
    auto second = drawAll(p, pngIcon, demo);
    EXPECT_EQ(first, second) << p.name << ": drawing is not deterministic";
    for (const auto& [name, svg] : first) {
      std::string file = p.name + "-" + name + ".svg";
      files.push_back(testing::writeArtefact("cards", file, svg));
      EXPECT_EQ(svg.find('\n'), std::string::npos) << file;
      inlinePage += "<div class=\"card\" data-name=\"" + file + "\">" + svg + "</div>";
      // A relative address, which works because the page is saved in the directory of the cards.
      imgPage += "<p><img src=\"" + file + "\"></p>";
    }
  }
  // Well-formed, in one xmllint run.
  std::vector<std::string> lint = {"xmllint", "--noout"};
  lint.insert(lint.end(), files.begin(), files.end());
  auto l = testsupport::RunCommand(lint);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(l.err, "");
  // Rendered by librsvg without a warning.
  for (const std::string& f : files) {
    // One run per card, so that a failure names its file. Dropping the last four characters
    // removes ".svg" and puts the picture beside the source.
    auto r = testsupport::RunCommand({"rsvg-convert", "-o", f.substr(0, f.size() - 4) + ".png", f});
    EXPECT_EQ(r.status, 0) << f << "\n" << r.err;
    EXPECT_EQ(r.err, "") << f;
  }
  // Chromium: every text inside its card.
  inlinePage += std::string(testing::kTextBoxScript) + "</body></html>";
  std::ofstream(dir + "/inline.html") << inlinePage;
  // --dump-dom prints the document after its scripts have run, so the verdict the script wrote is
  // in the output.
  auto dom = testing::chromium(dir, {"--dump-dom", "file://" + dir + "/inline.html"});
  ASSERT_EQ(dom.status, 0) << dom.err;
  size_t at = dom.out.find("<pre id=\"out\">");
  ASSERT_NE(at, std::string::npos) << dom.out.substr(0, 500);
  // 14 is the length of the opening tag searched for above; the verdict runs from there to the
  // closing tag.
  std::string verdict = dom.out.substr(at + 14, dom.out.find("</pre>", at) - at - 14);
  ASSERT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
  // A script that found hardly a text could also say ok; a count of over 300 for 180 cards rules
  // that out.
  EXPECT_GT(std::stoi(verdict.substr(3)), 300);
  // Chromium: the cards as images, the way a README shows them.
  imgPage += "</body></html>";
  std::ofstream(dir + "/images.html") << imgPage;
  // The yardstick for the size check: the same window with nothing in it.
  std::ofstream(dir + "/blank.html") << "<!doctype html><html><body style=\"background:#ffffff\"></body></html>";
  auto shot = testing::chromium(dir, {"--screenshot=" + dir + "/images.png", "--window-size=900,2400",
                                      "file://" + dir + "/images.html"});
  ASSERT_EQ(shot.status, 0) << shot.err;
  auto blank = testing::chromium(dir, {"--screenshot=" + dir + "/blank.png", "--window-size=900,2400",
                                       "file://" + dir + "/blank.html"});
  ASSERT_EQ(blank.status, 0) << blank.err;
  auto check = testsupport::RunCommand({"pngcheck", dir + "/images.png"});
  EXPECT_EQ(check.status, 0) << check.out;
  // A plain area compresses to almost nothing, so images that failed to load would leave the file
  // close to the blank one's size.
  EXPECT_GT(std::filesystem::file_size(dir + "/images.png"), 5 * std::filesystem::file_size(dir + "/blank.png"));
}

}  // namespace
}  // namespace vestak::social
