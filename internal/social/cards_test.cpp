/*
 * Draws cards with the default theme, or with one role altered, and looks for exact SVG fragments
 * in the result, so positions, colours, animation timings and error messages are fixed to the
 * character. The glint timings of the hero, demo, footer, Discord and apt cards match those
 * glintTiming gives for these names. Where a test reuses one options object, settings from earlier
 * steps stay in force, so the order of its statements matters. The PNG data is a stub that is
 * embedded, not a picture that could be shown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/social/cards.hpp"

namespace vestak::social {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The PNG signature and the start of a header chunk, enough to be recognised by its bytes. The
// length is spelled out because the data holds NULs, at the first of which a plain literal would
// end.
const std::string kPNGIcon("\x89PNG\r\n\x1a\n\0\0\0\rIHDRrest", 20);

HeroOptions hero(const std::string& title, const std::string& description) {
  HeroOptions o;
  o.Title = title;
  o.Description = description;
  o.Theme = DefaultTheme();
  return o;
}

TEST(HeroCardTest, LayoutFollowsTheIconAndTheTagline) {
  auto none = RenderHero(hero("Vestak", ""));
  ASSERT_TRUE(none.ok());
  // Title heights in this test are 96 without a tagline, 82 with a short one and 76 with a long
  // one; the tagline starts 28 below the title.
  EXPECT_THAT(none->dark, HasSubstr(R"~(<text class="h-title" x="36" y="96">Vestak</text>)~"));
  EXPECT_THAT(none->dark, Not(HasSubstr("h-tag\" x")));
  EXPECT_THAT(none->dark, StartsWith(R"~(<svg xmlns="http://www.w3.org/2000/svg" width="840" height="210" viewBox="0 0 840 210" role="img" aria-label="Vestak"><title>Vestak</title>)~"));
  EXPECT_THAT(none->dark, HasSubstr(".glint{opacity:0;animation:hero-glint-move 19.3s ease-in-out -15.3s infinite}"));
  EXPECT_THAT(none->dark, HasSubstr("stop-opacity=\"0.16\""));
  EXPECT_THAT(none->light, HasSubstr("stop-opacity=\"0.10\""));
  EXPECT_THAT(none->dark, HasSubstr(R"~(stroke="#3b404b")~"));
  EXPECT_THAT(none->light, HasSubstr(R"~(stroke="#e7eaf0")~"));

  std::string long3 = "This is a first long sentence about the project. A second one follows it closely. "
                      "And a third sentence makes sure the tagline has to be cut somewhere.";
  HeroOptions two = hero("", long3);
  two.IconData = kPNGIcon;
  two.IconFormat = "png";
  auto withIcon = RenderHero(two);
  ASSERT_TRUE(withIcon.ok());
  // 128 is the margin of 36, the icon's 72 and a gap of 20.
  EXPECT_THAT(withIcon->dark, HasSubstr(R"~(<text class="h-title" x="128" y="76">Project</text>)~"));
  EXPECT_THAT(withIcon->dark, HasSubstr(R"~(<text class="h-tag" x="128" y="104">)~"));
  EXPECT_THAT(withIcon->dark, HasSubstr("\u2026</text>"));
  EXPECT_THAT(withIcon->dark, HasSubstr(R"~(<clipPath id="hero-icon-clip">)~"));
  // The plate stands out by 2 on each side of the icon: 72 + 4 = 76.
  EXPECT_THAT(withIcon->dark, HasSubstr(R"~(<rect x="-2" y="-2" width="76" height="76" rx="14" fill="#1a1f28")~"));
  EXPECT_THAT(withIcon->dark, HasSubstr("data:image/png;base64,"));

  auto one = RenderHero(hero("A & <B>", "Short line."));
  ASSERT_TRUE(one.ok());
  EXPECT_THAT(one->dark, HasSubstr(R"~(aria-label="A &amp; &lt;B&gt;"><title>A &amp; &lt;B&gt;</title>)~"));
  EXPECT_THAT(one->dark, HasSubstr(R"~(<text class="h-title" x="36" y="82">A &amp; &lt;B&gt;</text><text class="h-tag" x="36" y="110">Short line.</text>)~"));
}

TEST(HeroCardTest, IconKindFollowsFormatTypeOrBytes) {
  HeroOptions o = hero("T", "");
  // No format or media type is given, so the kind has to come from the bytes, past leading blank
  // space. SVG is nested as an element; the clip path belongs to raster icons.
  o.IconData = "\n\n  <svg xmlns=\"http://www.w3.org/2000/svg\"><circle r=\"3\"/></svg>";
  auto sniffed = RenderHero(o);
  ASSERT_TRUE(sniffed.ok());
  EXPECT_THAT(sniffed->dark, HasSubstr(R"~(<g transform="translate(36, 46)"><svg width="72" height="72")~"));
  EXPECT_THAT(sniffed->dark, Not(HasSubstr("hero-icon-clip")));
  // Case and outer spaces in the format don't count: the data is taken as SVG, and failing to
  // parse stops the card instead of leaving the icon out.
  o.IconFormat = "SVG ";
  o.IconData = "<svg><g>";
  auto broken = RenderHero(o);
  ASSERT_FALSE(broken.ok());
  EXPECT_THAT(broken.error().Message(), StartsWith("sanitizing hero SVG icon: parsing inline SVG: "));
  o.IconFormat = "";
  o.IconData = kPNGIcon;
  EXPECT_THAT(RenderHero(o)->dark, HasSubstr("hero-icon-clip"));
}

TEST(HeroCardTest, FooterAddressLosesSchemeAndSlashes) {
  // Outer spaces, a lower-case scheme and the closing slashes go, two of them here; an upper-case
  // scheme stays.
  EXPECT_EQ(displayFooterURL(" https://example.org/docs// "), "example.org/docs");
  EXPECT_EQ(displayFooterURL("http://example.org/"), "example.org");
  EXPECT_EQ(displayFooterURL("HTTPS://example.org/"), "HTTPS://example.org");
  EXPECT_EQ(displayFooterURL(""), "");
  HeroOptions o = hero("T", "");
  o.FooterURL = "https://example.org/";
  o.Platforms = "Linux";
  auto r = RenderHero(o);
  EXPECT_THAT(r->dark, HasSubstr(R"~(<text class="h-foot" x="36" y="187">example.org</text>)~"));
  EXPECT_THAT(r->dark, HasSubstr(R"~(<text class="h-foot" x="804" y="187" text-anchor="end">Linux</text>)~"));
}

TEST(LinkPillTest, KeyLabelAndAccent) {
  auto d = RenderLinkPill(" Discord ", "", DefaultTheme());
  ASSERT_TRUE(d.ok());
  EXPECT_THAT(d->dark, HasSubstr(".p-glint{opacity:0;animation:pill-sweep 19.9s ease-in-out -5.7s infinite}"));
  // The dark accent equals the light one mixed 20% toward white: red is 88 * 0.8 + 255 * 0.2 =
  // 121.4, so 121 or 79.
  EXPECT_THAT(d->dark, HasSubstr(R"~(fill="#7984f5")~"));
  EXPECT_THAT(d->light, HasSubstr(R"~(fill="#5865f2")~"));
  EXPECT_THAT(d->dark, HasSubstr(R"~(<text class="p-label" x="44" y="27">Discord</text>)~"));
  auto w = RenderLinkPill("website", "", DefaultTheme());
  EXPECT_THAT(w->dark, HasSubstr(R"~(scale(0.833333)" fill="#01aaff")~"));
  EXPECT_THAT(w->light, HasSubstr(R"~(scale(0.833333)" fill="#0172ad")~"));
  // This label has 15 characters and is drawn whole; the longer one is cut to 14 and the ellipsis,
  // while aria-label keeps the full text.
  auto fits = RenderLinkPill("github_sponsors", "GitHub Sponsors", DefaultTheme());
  EXPECT_THAT(fits->dark, HasSubstr(">GitHub Sponsors</text>"));
  auto cut = RenderLinkPill("github_sponsors", "GitHub Sponsors Page", DefaultTheme());
  EXPECT_THAT(cut->dark, HasSubstr(">GitHub Sponsor\u2026</text>"));
  EXPECT_THAT(cut->dark, HasSubstr("aria-label=\"GitHub Sponsors Page\""));
  auto bad = RenderLinkPill("MySpace", "", DefaultTheme());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "unknown link pill key \"MySpace\"");
}

TEST(CommunityBannerTest, StaticAndLiveLooks) {
  CommunityBannerOptions o;
  o.Platform = " Discord ";
  o.Theme = DefaultTheme();
  auto s = RenderCommunityBanner(o);
  ASSERT_TRUE(s.ok());
  EXPECT_THAT(s->dark, HasSubstr(">Join the Discord community</text>"));
  EXPECT_THAT(s->dark, HasSubstr(">Chat, get help, and share what you build</text>"));
  EXPECT_THAT(s->dark, HasSubstr(".c-glint{opacity:0;animation:comm-sweep 19.9s ease-in-out -5.7s infinite}"));
  EXPECT_THAT(s->dark, HasSubstr(">JOIN</text>"));
  EXPECT_THAT(s->dark, HasSubstr(".c-cta{font-family:'Work Sans', -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif;font-size:12px;font-weight:700;fill:#ffffff;letter-spacing:0.06em}"));

  o.Online = 1234;
  o.Members = 56789;
  auto live = RenderCommunityBanner(o);
  ASSERT_TRUE(live.ok());
  // The live badge grows to the left and ends at 728: 469 + 259 here, 628 + 100 for the shorter
  // text below. Dot and text sit 14 and 26 from its left edge.
  EXPECT_THAT(live->dark, HasSubstr(R"~(<rect x="469" y="20" width="259" height="28" rx="14")~"));
  EXPECT_THAT(live->dark, HasSubstr(R"~(<circle class="sonar" cx="483" cy="34" r="4")~"));
  EXPECT_THAT(live->dark, HasSubstr("<text class=\"c-live\" x=\"495\" y=\"38\">1,234 online \u00b7 56,789 members</text>"));
  // Looks for an element using the class; finding the bare name could also mean its style rule.
  EXPECT_THAT(live->dark, Not(HasSubstr("class=\"c-glint\"")));

  // A count of 0 leaves its part out, and without a part the text is empty. Discord ignores
  // discussions, and discussions ignore the other two.
  EXPECT_EQ(formatCommunityLiveText("discord", 0, 7, 0), "7 members");
  EXPECT_EQ(formatCommunityLiveText("discord", 5, 0, 9), "5 online");
  EXPECT_EQ(formatCommunityLiveText("discussions", 3, 3, 1), "1 discussion");
  EXPECT_EQ(formatCommunityLiveText("discussions", 0, 0, 250000), "250.0k discussions");
  EXPECT_EQ(formatCommunityLiveText("discussions", 0, 0, 0), "");
  o.Online = 5;
  o.Members = 0;
  EXPECT_THAT(RenderCommunityBanner(o)->dark, HasSubstr(R"~(<rect x="628" y="20" width="100")~"));
  o.Online = 0;
  o.Members = 7;
  EXPECT_THAT(RenderCommunityBanner(o)->dark, HasSubstr(R"~(width="107" height="28")~"));

  Theme bright = DefaultTheme();
  // This fill has a luminance of about 0.36, just over contrastOnFill's 0.35, so the button text
  // turns from white to #111418.
  bright.Dark.PrimaryBackground = "#01aaff";
  o.Theme = bright;
  EXPECT_THAT(RenderCommunityBanner(o)->dark, HasSubstr("fill:#111418;letter-spacing"));
  o.Platform = "myspace";
  auto bad = RenderCommunityBanner(o);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "unsupported community platform \"myspace\"");
}

TEST(PackageCardTest, HostAccentsAndTexts) {
  auto apt = RenderPackageCard(" APT ", DefaultTheme());
  ASSERT_TRUE(apt.ok());
  EXPECT_THAT(apt->dark, HasSubstr(R"~(aria-label="Debian and Ubuntu"><title>Debian and Ubuntu (apt.)~"));
  EXPECT_THAT(apt->dark, HasSubstr(".k-glint{opacity:0;animation:pkg-sweep 19.3s ease-in-out -2.9s infinite}"));
  auto brew = RenderPackageCard("brew", DefaultTheme());
  EXPECT_THAT(brew->dark, HasSubstr(R"~(scale(1.5)" fill="#e2a843")~"));
  EXPECT_THAT(brew->light, HasSubstr(R"~(scale(1.5)" fill="#a8700f")~"));
  EXPECT_THAT(brew->light, HasSubstr(R"~(stop-color="#a8700f")~"));
  auto snap = RenderPackageCard("snap", DefaultTheme());
  ASSERT_FALSE(snap.ok());
  EXPECT_EQ(snap.error().Message(), "unknown Pellorin package host \"snap\"");
}

TEST(DemoCardTest, PictureHeightFollowsTheAspect) {
  struct Case {
    int64_t w, h;
    const char* svgHeight;
    const char* clipHeight;
  };
  // The picture is scaled to 840 wide and the card adds 36: 720 * 840 / 1280 = 472.5 rounds to
  // 473, giving 509. The last case would be 0.42 high and is held at 1, giving 37. The clip is one
  // less each way.
  const Case cases[] = {{1280, 720, "height=\"509\"", "height=\"508\""},
                        {840, 400, "height=\"436\"", "height=\"435\""},
                        {10000, 5, "height=\"37\"", "height=\"36\""}};
  for (const Case& c : cases) {
    auto r = RenderDemo("", kPNGIcon, "image/png", c.w, c.h, DefaultTheme());
    ASSERT_TRUE(r.ok());
    EXPECT_THAT(r->dark, HasSubstr(std::string("width=\"840\" ") + c.svgHeight)) << c.w;
    EXPECT_THAT(r->dark, HasSubstr(std::string("width=\"839\" ") + c.clipHeight)) << c.w;
  }
  // A blank title falls back to "Demo", and an empty media type is no error.
  auto r = RenderDemo(" ", kPNGIcon, "", 840, 400, DefaultTheme());
  EXPECT_THAT(r->dark, HasSubstr("aria-label=\"Demo demo\""));
  EXPECT_THAT(r->dark, HasSubstr(">Demo</text>"));
  EXPECT_THAT(r->dark, HasSubstr(R"~(fill="#1a1f28"/><image)~"));
  EXPECT_THAT(r->light, HasSubstr(R"~(fill="#f3f5f7"/><image)~"));
  EXPECT_THAT(r->dark, HasSubstr(".d-glint{opacity:0;animation:demo-sweep 22.3s ease-in-out -4.3s infinite}"));
  EXPECT_EQ(RenderDemo("t", "", "image/png", 1, 1, DefaultTheme()).error().Message(), "demo image bytes are empty");
  EXPECT_EQ(RenderDemo("t", "x", "image/png", 0, 9, DefaultTheme()).error().Message(),
            "demo image dimensions must be positive, got 0x9");
}

TEST(FooterCardTest, SameForEveryProjectAndOnlyColoursDiffer) {
  cardPair f = RenderFooter(DefaultTheme());
  EXPECT_THAT(f.dark, HasSubstr(R"~(<text class="f-label" x="48" y="27">Fitted by <tspan class="f-brand">Vestak</tspan></text>)~"));
  EXPECT_THAT(f.dark, HasSubstr(".ft-glint{opacity:0;animation:ft-sweep 18.7s ease-in-out -9.0s infinite}"));
  EXPECT_THAT(f.dark, HasSubstr(R"~(stroke="#3b404b" stroke-width="1.25" stroke-dasharray="5 5")~"));
  EXPECT_THAT(f.light, HasSubstr(R"~(stroke="#e7eaf0" stroke-width="1.25")~"));
  EXPECT_EQ(RenderFooter(DefaultTheme()).dark, f.dark);
}

TEST(SponsorsCardTest, DefaultsButtonPlacementAndHearts) {
  cardPair s = RenderSponsors("", "", "", DefaultTheme());
  EXPECT_THAT(s.dark, HasSubstr(">Enjoy my work?</text>"));
  EXPECT_THAT(s.dark, HasSubstr(">Treat me to a coffee, help cover hosting, infrastructure, and signing costs.</text>"));
  EXPECT_THAT(s.dark, HasSubstr(R"~(<g transform="translate(632, 45) scale(0.75)")~"));
  EXPECT_THAT(s.dark, HasSubstr(R"~(<text x="657" y="59" class="sp-cta">Sponsor on GitHub</text>)~"));
  EXPECT_THAT(s.dark, HasSubstr(".sp-glint{opacity:0;animation:sp-sweep 19.3s ease-in-out -1.4s infinite}"));
  // The keyframes carry the heart's number, so hearts can rise at their own height and pace. The
  // negative delay has this one under way at load.
  EXPECT_THAT(s.dark, HasSubstr("@keyframes sp-rise-0{0%{transform:translateY(48px);opacity:0}12%{opacity:1}88%{opacity:1}100%{transform:translateY(-90px);opacity:0}}.sp-h0{animation:sp-rise-0 12.6s linear -2.1s infinite}"));
  EXPECT_THAT(s.dark, HasSubstr("@keyframes sp-sway-1{from{transform:translateX(6px)}to{transform:translateX(-6px)}}"));
  std::string opacities;
  // Nine opacities, looked for one by one in no fixed order; printing the value tells which is
  // absent.
  for (const char* o : {"0.30", "0.58", "0.44", "0.41", "0.61", "0.42", "0.66", "0.65", "0.53"}) {
    EXPECT_THAT(s.light, HasSubstr(std::string("opacity=\"") + o + "\"")) << o;
  }
  // Heart and label move left as the label grows: the heart starts at 693 for one character, 632
  // for 17 and 625 for 19. The gap to the text is 25, but 24 for the longest, so both positions
  // are checked.
  cardPair one = RenderSponsors("", "", "x", DefaultTheme());
  EXPECT_THAT(one.dark, HasSubstr("translate(693, 45)"));
  EXPECT_THAT(one.dark, HasSubstr(R"~(<text x="718" y="59")~"));
  cardPair nineteen = RenderSponsors("", "", "abcdefghijklmnopqrs", DefaultTheme());
  EXPECT_THAT(nineteen.dark, HasSubstr("translate(625, 45)"));
  EXPECT_THAT(nineteen.dark, HasSubstr(R"~(<text x="649" y="59")~"));
}

}  // namespace
}  // namespace vestak::social
