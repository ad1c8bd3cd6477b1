/*
 * Builds the SVG and CSS pieces of the cards as strings and fits text into the space it has. The
 * banner functions pass their texts through fitTextAttrs, which relies on the estimate of
 * estimateTextWidth, since no font is measured here. fitLine uses the same estimate to cut a line
 * that shrinking alone would not save. Displayed texts are escaped here, so callers pass them raw;
 * ids, class names, colours, numbers and icon paths are inserted as given.
 */
#include "internal/social/card_document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/social/card_drawing.hpp"

namespace vestak::social {

// Width and height also fill the view box, so one drawing unit is one pixel at the card's natural
// size.
std::string svgOpen(int width, int height, std::string_view label, std::string_view title) {
  return fmt::format(
      R"~(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" role="img" aria-label="{2}"><title>{3}</title>)~",
      width, height, platform::EscapeXML(label), platform::EscapeXML(title));
}

std::string clipRect(std::string_view id, std::string_view x, std::string_view y, std::string_view w,
                     std::string_view h, int rx) {
  return fmt::format(R"~(<clipPath id="{}"><rect x="{}" y="{}" width="{}" height="{}" rx="{}"/></clipPath>)~", id, x, y,
                     w, h, rx);
}

std::string glintGradient(std::string_view id, std::string_view color, std::string_view peak) {
  return fmt::format(
      R"~(<linearGradient id="{0}" x1="0" y1="0" x2="1" y2="0"><stop offset="0%" stop-color="{1}" stop-opacity="0"/><stop offset="50%" stop-color="{1}" stop-opacity="{2}"/><stop offset="100%" stop-color="{1}" stop-opacity="0"/></linearGradient>)~",
      id, color, peak);
}

// The move ends at 14% and the rest of the cycle is an invisible pause: in a 10 s cycle the glint
// travels for 1.4 s. Doubled braces are how fmt writes a single one.
std::string sweepKeyframes(std::string_view name, int fromPx, int toPx) {
  return fmt::format(
      "@keyframes {}{{0%{{transform:translateX(-{}px);opacity:0}}2%{{opacity:1}}12%{{opacity:1}}14%,100%{{transform:"
      "translateX({}px);opacity:0}}}}",
      name, fromPx, toPx);
}

std::string glintRule(std::string_view cls, std::string_view keyframes, std::string_view glintName) {
  glint g = glintTiming(glintName);
  return fmt::format(".{}{{opacity:0;animation:{} {}s ease-in-out {}s infinite}}", cls, keyframes,
                     formatOneDecimal(g.duration), formatOneDecimal(g.delay));
}

// The semicolon before `extra` is added here, so pass a bare declaration without one.
std::string textRule(std::string_view cls, std::string_view stack, std::string_view size, int weight,
                     std::string_view fill, std::string_view extra) {
  return fmt::format(".{}{{font-family:{};font-size:{};font-weight:{};fill:{}{}}}", cls, stack, size, weight, fill,
                     extra.empty() ? std::string() : ";" + std::string(extra));
}

// A stroke is centred on its edge, so the half-pixel inset keeps the 1 px line inside the card: at
// width 840 the rectangle runs from 0.5 to 839.5 and the stroke covers 0 to 840.
std::string borderRect(int width, int height, int rx, std::string_view stroke) {
  return fmt::format(R"~(<rect x="0.5" y="0.5" width="{}" height="{}" rx="{}" fill="none" stroke="{}" stroke-width="1"/>)~",
                     width - 1, height - 1, rx, stroke);
}

std::string formatTwoDecimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The sizes 20 and 13.5 only feed the estimate, so the two classes must set the same sizes. The
// widths end the texts at x 592 and 600, before the button at 612.
std::string ctaTexts(std::string_view titleClass, std::string_view title, std::string_view subClass,
                     std::string_view subtitle) {
  return fmt::format(R"~(<text x="32" y="44" class="{}"{}>{}</text><text x="32" y="72" class="{}"{}>{}</text>)~",
                     titleClass, fitTextAttrs(title, 20, true, 560), platform::EscapeXML(title), subClass,
                     fitTextAttrs(subtitle, 13.5, false, 568), platform::EscapeXML(subtitle));
}

std::string ctaButton(std::string_view cardBackground, std::string_view accent, std::string_view iconPath,
                      std::string_view label, std::string_view labelClass) {
  // Ten characters count as 23 + 76 = 99 wide, so start is 660.5, the icon goes to 659 and the
  // label to 684. From 20 characters on, the centred start would fall below 626 and is held there.
  double start = std::max(710 - 0.5 * (23 + 7.6 * static_cast<double>(platform::RuneCount(label))), 626.0);
  int iconX = static_cast<int>(std::round(start - 1.5)), labelX = static_cast<int>(std::round(start + 23));
  return fmt::format(
      R"~(<rect x="612" y="32" width="196" height="44" rx="22" fill="{0}"/><rect x="612" y="32" width="196" height="44" rx="22" fill="{1}" fill-opacity="0.16" stroke="{1}" stroke-width="1.5"/><g transform="translate({2}, 45) scale(0.75)" fill="{1}"><path d="{3}"/></g><text x="{4}" y="59" class="{5}"{6}>{7}</text>)~",
      cardBackground, accent, iconX, iconPath, labelX, labelClass, fitTextAttrs(label, 14, true, 828 - labelX),
      platform::EscapeXML(label));
}

double estimateTextWidth(std::string_view text, double fontPx, bool bold) {
  // Advances in em of a wide sans face, by kind of character; generous so
  // that a line estimated to fit also fits in the fallback fonts.
  double em = 0;
  size_t i = 0;
  while (i < text.size()) {
    auto r = platform::DecodeRune(text.substr(i));
    // A zero size still advances by one byte, so the loop ends on any input.
    size_t n = r.size == 0 ? 1 : r.size;
    std::string_view one = text.substr(i, n);
    i += n;
    char32_t c = r.valid ? r.rune : platform::kRuneError;
    // The order of the cases matters: "I" must meet the narrow set, and "M" and "W" the wide one,
    // before the general capital case. Bold "go" at 10 px gives 1.28 em, or about 14.1 px.
    if (c == ' ') em += 0.32;
    else if (c < 0x80 && std::string_view("ilj.,;:!|'`ftrI()[]").find(static_cast<char>(c)) != std::string_view::npos) em += 0.42;
    else if (c == 'm' || c == 'w' || c == 'M' || c == 'W' || c == '@' || c == '%') em += 1.0;
    else if (c >= 'A' && c <= 'Z') em += 0.78;
    else if (c < 0x80) em += 0.64;
    else if (platform::DisplayWidth(one) >= 2) em += 1.1;
    else if (platform::DisplayWidth(one) == 0) em += 0;
    else em += 0.72;
  }
  return em * fontPx * (bold ? 1.1 : 1.0);
}

std::string fitTextAttrs(std::string_view text, double fontPx, bool bold, double maxWidth) {
  double width = estimateTextWidth(text, fontPx, bold);
  if (width <= maxWidth) return "";
  // Rounding down to a tenth keeps the line within the limit: 13.5 px text estimated at 600 for a
  // width of 568 gives 12.78, so 12.7. The inline style overrides the size set by the class.
  double size = std::floor(fontPx * maxWidth / width * 10) / 10;
  return fmt::format(R"~( style="font-size:{}px")~", formatOneDecimal(size));
}

std::string fitLine(std::string_view text, double fontPx, bool bold, double maxWidth) {
  // Shrinking goes down to half the size; beyond that the line is cut.
  if (estimateTextWidth(text, fontPx, bold) <= 2 * maxWidth) return std::string(text);
  std::string line(text);
  // This first wrap gives a result for texts too narrow for the loop to run at all.
  auto lines = wrapTextCells(text, static_cast<int>(platform::DisplayWidth(text)), 1);
  // Tries one cell less each time and returns the first cut within twice the width, which
  // fitTextAttrs can then shrink to fit. For a limit of 100, a line estimated at 250 is shortened
  // until it measures 200 or less. If no cut gets there, the last one tried is returned.
  for (int cells = static_cast<int>(platform::DisplayWidth(text)) - 1; cells > 1; --cells) {
    lines = wrapTextCells(text, cells, 1);
    if (!lines.empty() && estimateTextWidth(lines[0], fontPx, bold) <= 2 * maxWidth) return lines[0];
  }
  return lines.empty() ? line : lines[0];
}

}  // namespace vestak::social
