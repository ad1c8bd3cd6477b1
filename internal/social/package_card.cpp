/*
 * Draws the 200 by 78 SVG card of a package host in a dark and a light variant. The host text is
 * normalised and looked up in the host table; the row found supplies label, domain, icon path and
 * accents. One renderer then runs twice, and its two results differ through palette and accent.
 */
#include <fmt/format.h>

#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/cards.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

// Builds the document front to back: definitions and styles, then the shapes that refer to them.
// The ids pkg-clip and pkg-glint and the k- class names must match between both parts.
std::string renderPackageCardVariant(const std::string& host, bool dark, const PackageHostInfo& row, const Palette& p) {
  std::string accent(dark ? row.AccentDark : row.AccentLight);
  std::string out = svgOpen(200, 78, row.Label, std::string(row.Label) + " (" + std::string(row.Domain) + ")");
  out += "<defs>" + clipRect("pkg-clip", "0.5", "0.5", "199", "77", 11) + glintGradient("pkg-glint", accent, "0.85");
  out += "</defs><style>" + textRule("k-label", kSansStack, "12px", 700, p.Heading) +
         textRule("k-domain", kMonoStack, "10px", 500, p.Muted) + sweepKeyframes("pkg-sweep", 90, 220) +
         glintRule("k-glint", "pkg-sweep", host) + std::string(kReducedMotion) + "</style>";
  // The clip group opened here is closed after the domain text, so the border drawn last is not
  // clipped.
  out += fmt::format(R"~(<g clip-path="url(#pkg-clip)"><rect x="0" y="0" width="200" height="78" fill="{}"/>)~",
                     p.CardBackground);
  out += R"~(<rect class="k-glint" x="0" y="0" width="80" height="2.5" fill="url(#pkg-glint)"/>)~";
  // Scaling applies before the shift: a path point (10, 10) lands at (29, 36).
  out += fmt::format(R"~(<g transform="translate(14, 21) scale(1.5)" fill="{}"><path fill-rule="evenodd" d="{}"/></g>)~",
                     accent, row.Path);
  // Text starts at x = 60, so a width of 132 ends at 192, 8 units inside the right edge. The sizes
  // 12 and 10 passed here and below repeat the font sizes of the style rules and must change with
  // them.
  out += fmt::format(R"~(<text class="k-label" x="60" y="34"{}>{}</text>)~", fitTextAttrs(row.Label, 12, true, 132),
                     platform::EscapeXML(row.Label));
  out += fmt::format(R"~(<text class="k-domain" x="60" y="52"{}>{}</text></g>)~", fitTextAttrs(row.Domain, 10, false, 132),
                     platform::EscapeXML(row.Domain));
  out += borderRect(200, 78, 11, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

Result<cardPair> RenderPackageCard(std::string_view host, const Theme& theme) {
  // Lookup uses the trimmed, lower-case key, while the error quotes the host as the caller gave
  // it.
  std::string key = platform::LowerASCII(platform::TrimUnicodeSpace(host));
  const PackageHostInfo* row = LookupPackageHost(key);
  if (!row) return Error::New("unknown Pellorin package host " + platform::Quote(host));
  Palette dark = normalizePalette(theme.Dark, defaultDarkPalette());
  Palette light = normalizePalette(theme.Light, defaultLightPalette());
  return cardPair{renderPackageCardVariant(key, true, *row, dark), renderPackageCardVariant(key, false, *row, light)};
}

}  // namespace vestak::social
