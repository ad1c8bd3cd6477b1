/*
 * Draws the sponsors card as an animated SVG, once for the dark and once for the light palette.
 * RenderSponsors settles the three texts and the palettes, then calls renderSponsorsVariant twice
 * with the same texts. The variant appends to one string in document order: clip shapes and
 * gradient, style rules with keyframes, then the shapes that use them. Class names and ids tie
 * these parts together, so a renamed one must change in both the style and the markup.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/cards.hpp"

namespace vestak::social {

namespace {

constexpr const char* kHeart =
    "M12 21.35l-1.45-1.32C5.4 15.36 2 12.28 2 8.5 2 5.42 4.42 3 7.5 3c1.74 0 3.41.81 4.5 2.09C13.09 3.81 14.76 3 16.5 3 "
    "19.58 3 22 5.42 22 8.5c0 3.78-3.4 6.86-8.55 11.54L12 21.35Z";
// Both lists must keep five entries, because risingHeart::color indexes whichever list the variant
// picks.
constexpr const char* kDarkHearts[5] = {"#f38ba8", "#fab387", "#cba6f7", "#b4befe", "#f5c2e7"};
constexpr const char* kLightHearts[5] = {"#e64553", "#fe640b", "#8839ef", "#1e66f5", "#ea76cb"};

// One heart: its resting place, size, opacity and colour index, then the timing of its two
// motions. Durations and delays are in seconds; a negative delay starts the animation partway
// through its cycle, so the hearts don't all set off together.
struct risingHeart {
  int x, y;
  double scale, opacity;
  int color;
  double riseDuration, riseDelay;
  int sway;
  double swayDuration, swayDelay;
  char direction;
};

constexpr risingHeart kHearts[9] = {
    {558, 66, 0.62, 0.35, 2, 12.6, -2.1, 7, 3.1, -0.5, 'l'}, {588, 22, 0.56, 0.68, 1, 11.4, -7.2, 6, 3.7, -1.8, 'r'},
    {600, 58, 0.78, 0.52, 2, 10.4, -4.5, 8, 4.1, -2.4, 'l'}, {646, 20, 0.64, 0.48, 4, 13.0, -9.4, 6, 4.3, -0.9, 'r'},
    {682, 80, 0.68, 0.72, 3, 10.0, -1.6, 7, 4.7, -3.1, 'l'}, {726, 74, 0.90, 0.50, 2, 11.8, -5.8, 8, 3.7, -1.2, 'r'},
    {758, 26, 0.62, 0.78, 0, 9.8, -8.3, 6, 3.1, -2.0, 'l'},  {794, 16, 0.86, 0.76, 1, 10.8, -3.4, 7, 4.3, -2.8, 'r'},
    {814, 64, 0.70, 0.62, 4, 12.2, -6.7, 8, 4.1, -1.5, 'l'},
};

struct sponsorsTexts {
  std::string heading, body, button;
};

std::string renderSponsorsVariant(const sponsorsTexts& t, bool dark, const Palette& p) {
  std::string accent = dark ? "#f38ba8" : "#e64553";
  const char* const* colors = dark ? kDarkHearts : kLightHearts;
  std::string out = svgOpen(840, 108, t.heading, t.heading);
  out += "<defs>" + clipRect("sp-clip", "0.5", "0.5", "839", "107", 14) +
         R"~(<clipPath id="sp-hearts"><rect x="540" y="2" width="298" height="104"/></clipPath>)~" +
         glintGradient("sp-glint", accent, "0.85") + "</defs><style>";
  out += textRule("sp-title", kSansStack, "20px", 700, p.Heading, "letter-spacing:-0.01em") +
         textRule("sp-sub", kSansStack, "13.5px", 400, p.Text) + textRule("sp-cta", kSansStack, "14px", 700, p.Heading) +
         sweepKeyframes("sp-sweep", 220, 880) + glintRule("sp-glint", "sp-sweep", "sponsors");
  // The rise is an offset from the heart's own y, so every heart runs from 114, below the 108 high
  // card, to -24, above it. For y 66 the offsets are 48 and -90.
  for (int j = 0; j < 9; ++j) {
    const risingHeart& h = kHearts[j];
    out += fmt::format(
        "@keyframes sp-rise-{0}{{0%{{transform:translateY({1}px);opacity:0}}12%{{opacity:1}}88%{{opacity:1}}100%{{"
        "transform:translateY({2}px);opacity:0}}}}.sp-h{0}{{animation:sp-rise-{0} {3}s linear {4}s infinite}}",
        j, 114 - h.y, -h.y - 24, formatOneDecimal(h.riseDuration), formatOneDecimal(h.riseDelay));
    // `direction` picks the side where the sway begins, and `alternate` brings it back: heart 0
    // with sway 7 and 'l' moves from -7 to 7 and returns.
    int from = h.direction == 'l' ? -h.sway : h.sway;
    out += fmt::format(
        "@keyframes sp-sway-{0}{{from{{transform:translateX({1}px)}}to{{transform:translateX({2}px)}}}}"
        ".sp-s{0}{{animation:sp-sway-{0} {3}s ease-in-out {4}s infinite alternate}}",
        j, from, -from, formatOneDecimal(h.swayDuration), formatOneDecimal(h.swayDelay));
  }
  // With motion switched off the hearts stand at their x and y, fully shown apart from their own
  // fill opacity.
  out += "@media (prefers-reduced-motion: reduce) { * { animation: none !important; } .sp-heart, .sp-sway { opacity: 1 "
         "!important; transform: none !important; } }</style>";
  out += fmt::format(R"~(<g clip-path="url(#sp-clip)"><rect x="0" y="0" width="840" height="108" fill="{}"/>)~",
                     p.CardBackground);
  out += R"~(<rect class="sp-glint" x="0" y="0" width="180" height="2" fill="url(#sp-glint)"/><g clip-path="url(#sp-hearts)">)~";
  // Three nested groups keep rise, sway and placement apart. A CSS transform replaces the
  // transform attribute on the same element, so merging them would lose the position or one of the
  // motions.
  for (int j = 0; j < 9; ++j) {
    const risingHeart& h = kHearts[j];
    out += fmt::format(
        R"~(<g class="sp-heart sp-h{0}"><g class="sp-sway sp-s{0}"><g transform="translate({1}, {2}) scale({3})" fill="{4}" opacity="{5}"><path d="{6}"/></g></g></g>)~",
        j, h.x, h.y, formatTwoDecimals(h.scale), colors[h.color], formatTwoDecimals(dark ? h.opacity : h.opacity * 0.85), kHeart);
  }
  out += "</g>";
  out += ctaTexts("sp-title", t.heading, "sp-sub", t.body);
  out += ctaButton(p.CardBackground, accent, kHeart, t.button, "sp-cta") + "</g>";
  out += borderRect(840, 108, 14, cardBorder(p)) + "</svg>";
  return out;
}

// Trims the text, uses the fallback when nothing is left, and keeps the first wrapped line of at
// most `max` cells. The fallback goes through the same wrapping. If wrapping yields no line, the
// unwrapped text is returned.
std::string firstLineOr(std::string_view text, std::string_view fallback, int max) {
  std::string t = std::string(platform::TrimUnicodeSpace(text));
  if (t.empty()) t = std::string(fallback);
  auto lines = wrapTextCells(t, max, 1);
  return lines.empty() ? t : lines[0];
}

}  // namespace

cardPair RenderSponsors(std::string_view heading, std::string_view body, std::string_view button, const Theme& theme) {
  sponsorsTexts t;
  t.heading = firstLineOr(heading, "Enjoy my work?", 38);
  t.body = firstLineOr(body, "Treat me to a coffee, help cover hosting, infrastructure, and signing costs.", 82);
  // The button label is trimmed and given a default, but unlike heading and body it is not wrapped
  // to a width.
  t.button = std::string(platform::TrimUnicodeSpace(button));
  if (t.button.empty()) t.button = "Sponsor on GitHub";
  return cardPair{renderSponsorsVariant(t, true, normalizePalette(theme.Dark, defaultDarkPalette())),
                  renderSponsorsVariant(t, false, normalizePalette(theme.Light, defaultLightPalette()))};
}

}  // namespace vestak::social
