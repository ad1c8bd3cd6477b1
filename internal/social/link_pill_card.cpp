/*
 * Draws a 184 by 44 link button as SVG, once for the dark and once for the light theme.
 * RenderLinkPill normalises the key and label, looks up the icon row and completes both palettes,
 * then hands them to renderLinkPillVariant, which builds the markup as one string. An unknown key
 * yields an error instead of a card.
 */
#include <fmt/format.h>

#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/cards.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

std::string renderLinkPillVariant(const std::string& key, const std::string& label, bool dark, const IconInfo& row,
                                  const Palette& p) {
  std::string_view accentText = dark ? row.AccentDark : row.AccentLight;
  // An icon row without an accent for this theme takes the palette's primary colour, for the icon
  // and the glint alike.
  std::string accent = accentText.empty() ? p.Primary : std::string(accentText);
  auto lines = WrapText(label, 15, 1);
  std::string visible = lines.empty() ? label : lines[0];
  std::string out = svgOpen(184, 44, label, label);
  out += "<defs>" + clipRect("pill-clip", "0.5", "0.5", "183", "43", 10) + glintGradient("pill-glint", accent, "0.85");
  out += "</defs><style>" + textRule("p-label", kSansStack, "13.5px", 600, p.Heading) +
         sweepKeyframes("pill-sweep", 90, 210) + glintRule("p-glint", "pill-sweep", key) + std::string(kReducedMotion) +
         "</style>";
  out += fmt::format(R"~(<g clip-path="url(#pill-clip)"><rect x="0" y="0" width="184" height="44" fill="{}"/>)~",
                     p.CardBackground);
  out += R"~(<rect class="p-glint" x="0" y="0" width="76" height="2" fill="url(#pill-glint)"/>)~";
  out += fmt::format(R"~(<g transform="translate(14, 12) scale(0.833333)" fill="{}"><path fill-rule="evenodd" d="{}"/></g>)~",
                     accent, row.Path);
  // The text starts at x=44 and is fitted to 116, so it ends by 160, clear of the arrow at 167.
  out += fmt::format(R"~(<text class="p-label" x="44" y="27"{}>{}</text>)~", fitTextAttrs(visible, 13.5, true, 116),
                     platform::EscapeXML(visible));
  // The closing g here ends the clipped group opened with the background; the border follows
  // outside it.
  out += fmt::format(
      R"~(<path d="M167 17.5 L171.5 22 L167 26.5" fill="none" stroke="{}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></g>)~",
      p.Muted);
  out += borderRect(184, 44, 10, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

Result<cardPair> RenderLinkPill(std::string_view key, std::string_view label, const Theme& theme) {
  std::string k = platform::LowerASCII(platform::TrimUnicodeSpace(key));
  const IconInfo* row = LookupLinkIcon(k);
  // The message quotes the key as given, not the trimmed lowercase form.
  if (!row) return Error::New("unknown link pill key " + platform::Quote(key));
  std::string l = std::string(platform::TrimUnicodeSpace(label));
  if (l.empty()) l = std::string(row->Label);
  Palette dark = normalizePalette(theme.Dark, defaultDarkPalette());
  Palette light = normalizePalette(theme.Light, defaultLightPalette());
  return cardPair{renderLinkPillVariant(k, l, true, *row, dark), renderLinkPillVariant(k, l, false, *row, light)};
}

}  // namespace vestak::social
