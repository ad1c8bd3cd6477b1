/*
 * Draws a demo picture as two SVG cards, dark and light, each with a window-style title bar above
 * the image. RenderDemo checks the input and settles the media type, the base64 text and the title
 * once, then has renderDemoVariant build the same layout for each palette. The image is embedded
 * as a data URI, so the card refers to no separate picture file. The card is 840 units wide and
 * its height follows the picture's proportions.
 */
#include <cmath>

#include <fmt/format.h>

#include "internal/platform/text.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/cards.hpp"
#include "internal/social/raster_embed.hpp"

namespace vestak::social {

namespace {

std::string renderDemoVariant(const std::string& title, const std::string& data, const std::string& type,
                              int64_t width, int64_t height, bool dark, const Palette& p) {
  // Scales the height to a width of 840: 1920x1080 gives 472.5, rounded to 473, and a card 509
  // high with the 36-unit bar. A very flat picture, such as 10000x1, rounds to 0 and is raised to
  // 1.
  int64_t h = static_cast<int64_t>(std::round(static_cast<double>(height) * 840 / static_cast<double>(width)));
  if (h < 1) h = 1;
  int H = static_cast<int>(h) + 36;
  std::string label = title + " demo";
  std::string out = svgOpen(840, H, label, label);
  out += "<defs>" + clipRect("demo-clip", "0.5", "0.5", "839", std::to_string(H - 1), 12) +
         glintGradient("demo-glint", p.Primary, "0.85");
  out += "</defs><style>" + textRule("d-title", kMonoStack, "12px", 500, p.Muted) +
         sweepKeyframes("demo-sweep", 220, 880) + glintRule("d-glint", "demo-sweep", "demo") +
         std::string(kReducedMotion) + "</style>";
  out += fmt::format(R"~(<g clip-path="url(#demo-clip)"><rect x="0" y="0" width="840" height="36" fill="{}"/>)~",
                     p.CardBackground);
  out += R"~(<rect class="d-glint" x="0" y="0" width="180" height="2" fill="url(#demo-glint)"/>)~"
         R"~(<circle cx="20" cy="18" r="5.5" fill="#ff5f56"/><circle cx="38" cy="18" r="5.5" fill="#ffbd2e"/>)~"
         R"~(<circle cx="56" cy="18" r="5.5" fill="#27c93f"/>)~";
  // Centred at 420 and held to 680 units, the title spans 80 to 760 at most, clear of the last
  // dot, which ends at 61.5.
  out += fmt::format(R"~(<text class="d-title" x="420" y="22" text-anchor="middle"{}>{}</text>)~",
                     fitTextAttrs(title, 12, false, 680), platform::EscapeXML(title));
  out += fmt::format(R"~(<line x1="0" y1="36" x2="840" y2="36" stroke="{}" stroke-width="1"/>)~", p.MutedBorder);
  out += fmt::format(R"~(<rect x="0" y="36" width="840" height="{}" fill="{}"/>)~", h, dark ? "#1a1f28" : p.CodeBackground);
  out += fmt::format(
      R"~(<image x="0" y="36" width="840" height="{}" href="data:{};base64,{}" preserveAspectRatio="xMidYMid meet"/></g>)~",
      h, type, data);
  out += borderRect(840, H, 12, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

Result<cardPair> RenderDemo(std::string_view title, std::string_view bytes, std::string_view mediaType, int64_t width,
                            int64_t height, const Theme& theme) {
  if (bytes.empty()) return Error::New("demo image bytes are empty");
  // renderDemoVariant divides by the width, so zero must be turned away here.
  if (width <= 0 || height <= 0) {
    return Error::New(fmt::format("demo image dimensions must be positive, got {}x{}", width, height));
  }
  std::string type = normalizeRasterMIME(mediaType, bytes);
  std::string data = base64Encode(bytes);
  std::string t = std::string(platform::TrimUnicodeSpace(title));
  if (t.empty()) t = "Demo";
  // The title is cut to one line of 60 cells before use, so the bar and the accessible label carry
  // the same text.
  auto lines = wrapTextCells(t, 60, 1);
  if (!lines.empty()) t = lines[0];
  Palette dark = normalizePalette(theme.Dark, defaultDarkPalette());
  Palette light = normalizePalette(theme.Light, defaultLightPalette());
  return cardPair{renderDemoVariant(t, data, type, width, height, true, dark),
                  renderDemoVariant(t, data, type, width, height, false, light)};
}

}  // namespace vestak::social
