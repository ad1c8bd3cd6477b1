/*
 * Draws the footer strip as a dark and a light SVG card, with animated scissors, the brand line,
 * the site host and a stitched border that appears to run. RenderFooter fills in each palette and
 * renderFooterVariant assembles the card. The style block and the shapes are tied together by
 * class names and ids, so a name changed in one place must change in the other.
 */
#include <fmt/format.h>

#include "internal/social/card_drawing.hpp"
#include "internal/social/cards.hpp"

namespace vestak::social {

namespace {

// The scissors, drawn about 40 units square: two blades about the pivot
// (20.5, 21), each with a highlight and a finger ring.
std::string scissors() {
  // Each blade sits in its own group because the style block turns them separately by class. The
  // even-odd fill makes the inner ellipse of each finger ring a hole.
  return R"~(<g transform="translate(18, 12) scale(0.5)">)~"
         R"~(<g class="f-blade-top"><path d="M19.6 22.6 L31 3 L33.2 4.4 L22 23.4 Z" fill="#b88a44"/>)~"
         R"~(<path d="M21 21.2 L31 3.6 L31.9 4.2 L22 21.8 Z" fill="#f0cb78"/>)~"
         R"~(<path fill-rule="evenodd" fill="#f0cb78" transform="rotate(-40 14 31)" d="M6 31 A8 5.6 0 1 0 22 31 A8 5.6 0 1 0 6 31 Z M9 31 A5 2.8 0 1 1 19 31 A5 2.8 0 1 1 9 31 Z"/>)~"
         R"~(<path d="M14.5 26.5 L19.6 22.6 L21 24 L17 28.6 Z" fill="#b88a44"/></g>)~"
         R"~(<g class="f-blade-bot"><path d="M19.2 19.8 L37 9 L38.2 11.2 L21.6 22.2 Z" fill="#b88a44"/>)~"
         R"~(<path d="M20.4 20 L36.8 9.8 L37.3 10.7 L21 20.9 Z" fill="#f0cb78"/>)~"
         R"~(<path fill-rule="evenodd" fill="#b88a44" transform="rotate(-20 8 20)" d="M2 20 A6 5.5 0 1 0 14 20 A6 5.5 0 1 0 2 20 Z M5 20 A3 2.7 0 1 1 11 20 A3 2.7 0 1 1 5 20 Z"/>)~"
         R"~(<path d="M13.6 20.4 L19.2 19.8 L20.2 22.4 L13.8 23 Z" fill="#b88a44"/></g>)~"
         R"~(<circle cx="20.5" cy="21" r="2.1" fill="#594020"/><circle cx="20.5" cy="21" r="0.9" fill="#f5efe6"/></g>)~";
}

std::string renderFooterVariant(bool dark, const Palette& p) {
  std::string out = svgOpen(840, 44, "Fitted by Vestak", "Fitted by Vestak");
  out += "<defs>" + clipRect("footer-clip", "0.75", "0.75", "838.5", "42.5", 10) +
         glintGradient("ft-glint", dark ? "#f0cb78" : "#b88a44", "0.85");
  out += "</defs><style>" + textRule("f-label", kSansStack, "12.5px", 500, p.Muted) +
         textRule("f-brand", kSansStack, "12.5px", 700, p.Heading) + textRule("f-url", kMonoStack, "11.5px", 500, p.Muted);
  // The dash pattern repeats every 10 units, so a shift of 100 is ten whole repeats and the loop
  // shows no jump. The two snip animations use the same moments with opposite angles; the blades
  // rest for 78% of the 10 seconds and move between 78% and 95%. Their origin, 20.5 and 21, is the
  // pivot in the drawing's own units, before it is moved and halved.
  out += "@keyframes stitch-march{from{stroke-dashoffset:0}to{stroke-dashoffset:-100}}" +
         sweepKeyframes("ft-sweep", 220, 880) +
         "@keyframes snip-top{0%,78%,100%{transform:rotate(0deg)}83%{transform:rotate(-8deg)}87%{transform:rotate(3deg)}"
         "91%{transform:rotate(-5deg)}95%{transform:rotate(0deg)}}"
         "@keyframes snip-bot{0%,78%,100%{transform:rotate(0deg)}83%{transform:rotate(8deg)}87%{transform:rotate(-3deg)}"
         "91%{transform:rotate(5deg)}95%{transform:rotate(0deg)}}"
         ".ft-stitch{animation:stitch-march 20s linear infinite}" +
         glintRule("ft-glint", "ft-sweep", "footer") +
         ".f-blade-top{transform-origin:20.5px 21px;animation:snip-top 10s ease-in-out infinite}"
         ".f-blade-bot{transform-origin:20.5px 21px;animation:snip-bot 10s ease-in-out infinite}" +
         std::string(kReducedMotion) + "</style>";
  out += fmt::format(R"~(<g clip-path="url(#footer-clip)"><rect x="0" y="0" width="840" height="44" fill="{}"/>)~",
                     p.CardBackground);
  out += R"~(<rect class="ft-glint" x="0" y="0" width="180" height="2" fill="url(#ft-glint)"/>)~";
  out += scissors();
  out += R"~(<text class="f-label" x="48" y="27">Fitted by <tspan class="f-brand">Vestak</tspan></text>)~";
  out += fmt::format(R"~(<text class="f-url" x="820" y="26" text-anchor="end">{}</text></g>)~", kProductSiteHost);
  // Drawn after the clipped group is closed, since the clip follows the middle of this line and
  // would cut off its outer half. The stroke is 1.25 wide and centred at 0.75, so it starts at
  // 0.125 and stays inside the card.
  out += fmt::format(
      R"~(<rect class="ft-stitch" x="0.75" y="0.75" width="838.5" height="42.5" rx="10" fill="none" stroke="{}" stroke-width="1.25" stroke-dasharray="5 5"/></svg>)~",
      cardBorder(p));
  return out;
}

}  // namespace

cardPair RenderFooter(const Theme& theme) {
  return cardPair{renderFooterVariant(true, normalizePalette(theme.Dark, defaultDarkPalette())),
                  renderFooterVariant(false, normalizePalette(theme.Light, defaultLightPalette()))};
}

}  // namespace vestak::social
