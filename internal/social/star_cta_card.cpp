/*
 * Draws the card that asks for a star, as an animated SVG in a dark and a light variant.
 * RenderStarHistory falls back to it when there is no history to chart or its thresholds are not
 * met. renderStarCTAPair builds the title, and renderStarCTAVariant writes clip shapes, style
 * rules and then markup into one string. The twinkling stars share one set of keyframes and differ
 * in place, shape, colour, duration and delay.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/live_cards.hpp"

namespace vestak::social {

namespace {

// Both twinkle shapes are centred on 0,0, so the keyframes scale and rotate them in place. A path
// drawn elsewhere would swing around the origin.
constexpr const char* kSparkleShape = "M0 -4.8L1.3 -1.3L4.8 0L1.3 1.3L0 4.8L-1.3 1.3L-4.8 0L-1.3 -1.3Z";
constexpr const char* kSmallStar =
    "M0 -4.6L1.2 -1.65L4.38 -1.42L1.93 0.63L2.7 3.72L0 2L-2.7 3.72L-1.93 0.63L-4.38 -1.42L-1.2 -1.65Z";
// This star is drawn in a box with its corner at the origin, not around 0,0, and goes to ctaButton
// as the icon.
constexpr const char* kButtonStar =
    "M12 2.4l2.92 5.92 6.53.95-4.72 4.6 1.11 6.5L12 17.3l-5.84 3.07 1.11-6.5-4.72-4.6 6.53-.95L12 2.4Z";
constexpr const char* kDarkTwinkles[5] = {"#facc15", "#fde047", "#fbbf24", "#fef08a", "#f59e0b"};
constexpr const char* kLightTwinkles[5] = {"#ca8a04", "#d97706", "#eab308", "#b45309", "#f59e0b"};

// One star: position, size, colour index from 0 to 4, and timing in seconds. `sparkle` chooses the
// four-pointed shape over the five-pointed one.
struct twinkle {
  int x, y;
  double scale;
  int color;
  double duration, delay;
  bool sparkle;
};

constexpr twinkle kTwinkles[14] = {
    {552, 26, 1.15, 0, 2.6, -0.4, false}, {568, 74, 1.0, 1, 3.4, -1.9, true},   {586, 46, 0.9, 2, 2.9, -2.3, false},
    {602, 88, 1.25, 3, 4.1, -1.1, true},  {626, 18, 1.1, 4, 3.1, -2.7, false},  {656, 92, 0.95, 0, 2.4, -0.8, false},
    {678, 22, 1.3, 1, 3.8, -3.2, true},   {704, 86, 1.05, 2, 4.4, -1.5, false}, {732, 16, 0.88, 3, 2.2, -0.6, true},
    {754, 90, 1.2, 4, 3.6, -2.9, false},  {782, 20, 1.0, 0, 4.6, -1.3, false},  {798, 86, 1.15, 1, 2.8, -2.1, true},
    {816, 40, 1.28, 2, 3.3, -0.9, false}, {822, 72, 0.92, 3, 4.2, -3.6, true},
};

std::string renderStarCTAVariant(const std::string& title, const std::string& subtitle, bool dark, const Palette& p) {
  std::string accent = dark ? "#facc15" : "#ca8a04";
  const char* const* colors = dark ? kDarkTwinkles : kLightTwinkles;
  std::string out = svgOpen(840, 108, title, title);
  out += "<defs>" + clipRect("st-clip", "0.5", "0.5", "839", "107", 14) +
         R"~(<clipPath id="st-stars"><rect x="540" y="2" width="298" height="104"/></clipPath>)~" +
         glintGradient("st-glint", accent, "0.85") + "</defs><style>";
  out += textRule("st-title", kSansStack, "20px", 700, p.Heading, "letter-spacing:-0.01em") +
         textRule("st-sub", kSansStack, "13.5px", 400, p.Text) + textRule("st-cta", kSansStack, "14px", 700, p.Heading) +
         sweepKeyframes("st-sweep", 220, 880) + glintRule("st-glint", "st-sweep", "stars-cta") +
         "@keyframes star-twinkle{0%,100%{transform:scale(0.35) rotate(-12deg);opacity:0.2}45%{transform:scale(1.25) "
         "rotate(10deg);opacity:1}70%{transform:scale(0.85) rotate(0deg);opacity:0.7}}";
  // Each star gets its own rule on the shared keyframes. A negative delay starts it mid-cycle:
  // star 0, with 2.6 and -0.4, begins about 15% into its loop.
  for (int k = 0; k < 14; ++k) {
    out += fmt::format(".st-t{}{{animation:star-twinkle {}s ease-in-out {}s infinite}}", k,
                       formatOneDecimal(kTwinkles[k].duration), formatOneDecimal(kTwinkles[k].delay));
  }
  out += "@media (prefers-reduced-motion: reduce) { * { animation: none !important; } .st-twinkle { opacity: 0.85 "
         "!important; transform: none !important; } }</style>";
  out += fmt::format(R"~(<g clip-path="url(#st-clip)"><rect x="0" y="0" width="840" height="108" fill="{}"/>)~",
                     p.CardBackground);
  out += R"~(<rect class="st-glint" x="0" y="0" width="180" height="2" fill="url(#st-glint)"/><g clip-path="url(#st-stars)">)~";
  // The outer group holds position and size, the inner one is animated. On a single element the
  // animated transform would replace the placement and pile the stars up at the corner.
  for (int k = 0; k < 14; ++k) {
    const twinkle& t = kTwinkles[k];
    out += fmt::format(
        R"~(<g transform="translate({}, {}) scale({})"><g class="st-twinkle st-t{}" fill="{}"><path d="{}"/></g></g>)~",
        t.x, t.y, formatTwoDecimals(t.scale), k, colors[t.color], t.sparkle ? kSparkleShape : kSmallStar);
  }
  out += "</g>";
  out += ctaTexts("st-title", title, "st-sub", subtitle);
  out += ctaButton(p.CardBackground, accent, kButtonStar, "Star on GitHub", "st-cta") + "</g>";
  out += borderRect(840, 108, 14, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

// Makes the title from the trimmed project name, or a general one when it is blank, and limits it
// to 42 cells. "Star " and " on GitHub" take 15 of these, leaving 27 for the name before the line
// is wrapped. The palettes are used as given; RenderStarHistory normalizes them before the call.
cardPair renderStarCTAPair(std::string_view projectTitle, const Palette& dark, const Palette& light) {
  std::string t = std::string(platform::TrimUnicodeSpace(projectTitle));
  std::string title = t.empty() ? "Star this repository on GitHub" : "Star " + t + " on GitHub";
  auto lines = wrapTextCells(title, 42, 1);
  if (!lines.empty()) title = lines[0];
  const std::string subtitle = "Follow new releases and help others discover the project.";
  return cardPair{renderStarCTAVariant(title, subtitle, true, dark), renderStarCTAVariant(title, subtitle, false, light)};
}

}  // namespace vestak::social
