/*
 * Draws the project's hero banner as a dark and a light SVG card with icon, title, tagline,
 * address, platforms and two moving waves. RenderHero prepares the icon once and passes it to
 * renderHeroVariant for each palette. Text is first cut or fitted to the room its row has and only
 * then escaped, so that no escape sequence is counted or cut. Later shapes cover earlier ones,
 * which is why the waves are drawn before the icon and the text.
 */
#include <fmt/format.h>

#include "internal/platform/text.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/cards.hpp"
#include "internal/social/raster_embed.hpp"
#include "internal/social/svg_sanitizer.hpp"

namespace vestak::social {

namespace {

// The clip, the background, the wave shift and the text positions below spell out numbers that go
// with this size, so a change here has to be carried through to them.
constexpr int kW = 840, kH = 210;

// Empty markup means no icon, and the text then moves left. A raster icon also gets a background
// tile and a rounded clip.
struct heroIcon {
  std::string markup;
  bool raster = false;
};

Result<heroIcon> prepareHeroIcon(const HeroOptions& o) {
  if (o.IconData.empty()) return heroIcon{};
  std::string format = platform::LowerASCII(platform::TrimUnicodeSpace(o.IconFormat));
  std::string type = platform::LowerASCII(platform::TrimUnicodeSpace(o.IconMIME));
  // The bytes are examined only if both format and type are blank; a declared "png" takes the
  // raster path whatever the data looks like.
  bool svg = format == "svg" || type == "image/svg+xml" || (format.empty() && type.empty() && looksLikeSVG(o.IconData));
  if (svg) {
    auto markup = SanitizeInlineSVG(o.IconData, 72);
    if (!markup.ok()) return Error::Wrap("sanitizing hero SVG icon: ", markup.error());
    return heroIcon{*markup, false};
  }
  return heroIcon{EmbedRasterIcon(o.IconData, type, 72), true};
}

// A chain of half-waves between two heights, twice the card wide, closed
// along the bottom.
std::string wavePath(int high, int low, int halfWidth, int c1, int c2) {
  std::string d = fmt::format("M0 {}", high);
  int y = high;
  // Starts at the high point and changes sides at each step. A half-width of 210 gives 8
  // half-waves over 1680 units, a full wave being 420; 140 gives 12, a full wave being 280. The
  // animation shifts by 840, which is two or three full waves, so the loop closes without a jump.
  // A new half-width must keep 840 a whole number of full waves.
  for (int x = 0; x < 2 * kW; x += halfWidth) {
    int next = y == high ? low : high;
    // Each control point has the height of the end it belongs to, so the curve is level where two
    // halves meet and the joins are smooth.
    d += fmt::format(" C{} {} {} {} {} {}", x + c1, y, x + c2, next, x + halfWidth, next);
    y = next;
  }
  // The bottom lies at 220, ten below the card's edge. The bobbing lifts a wave by 5 at most, to
  // 215, so no gap opens underneath.
  d += fmt::format(" L{} 220 L0 220 Z", 2 * kW);
  return d;
}

std::string renderHeroVariant(const heroIcon& icon, bool dark, const HeroOptions& o, const Palette& p) {
  std::string title = std::string(platform::TrimUnicodeSpace(o.Title));
  if (title.empty()) title = "Project";
  bool hasIcon = !icon.markup.empty();
  std::vector<std::string> tagline = wrapTextCells(platform::TrimUnicodeSpace(o.Description), hasIcon ? 60 : 72, 2);
  std::string footer = displayFooterURL(o.FooterURL);
  std::string platforms = std::string(platform::TrimUnicodeSpace(o.Platforms));
  // With an icon the text starts after the margin of 36, the 72-unit icon and a gap of 20.
  int textX = hasIcon ? 128 : 36;
  // The title moves up as the tagline grows. With two lines the baselines are 76, 104 and 126;
  // with one they are 82 and 110.
  int titleY = tagline.empty() ? 96 : tagline.size() == 1 ? 82 : 76;

  std::string out = svgOpen(kW, kH, title, title);
  out += "<defs>" + clipRect("hero-clip", "0.5", "0.5", "839", "209", 14);
  out += fmt::format(
      R"~(<linearGradient id="hero-bg" x1="0" y1="0" x2="1" y2="1"><stop offset="0%" stop-color="{}"/><stop offset="100%" stop-color="{}"/></linearGradient>)~",
      p.CardBackground, p.Background);
  auto vertical = [&](const char* id, const char* opacity) {
    return fmt::format(
        R"~(<linearGradient id="{0}" x1="0" y1="0" x2="0" y2="1"><stop offset="0%" stop-color="{1}" stop-opacity="{2}"/><stop offset="100%" stop-color="{1}" stop-opacity="0"/></linearGradient>)~",
        id, p.Primary, opacity);
  };
  out += vertical("hero-aurora", dark ? "0.16" : "0.10");
  out += vertical("hero-aurora-soft", dark ? "0.08" : "0.05");
  out += fmt::format(
      R"~(<linearGradient id="hero-top-taper" x1="0" y1="0" x2="1" y2="0"><stop offset="0%" stop-color="{0}" stop-opacity="0"/><stop offset="8%" stop-color="{0}" stop-opacity="0.55"/><stop offset="92%" stop-color="{0}" stop-opacity="0.55"/><stop offset="100%" stop-color="{0}" stop-opacity="0"/></linearGradient>)~",
      p.Primary);
  out += glintGradient("hero-glint", p.Primary, "0.9");
  if (icon.raster) out += clipRect("hero-icon-clip", "0", "0", "72", "72", 12);
  out += "</defs><style>";
  out += textRule("h-title", kSansStack, "30px", 700, p.Heading, "letter-spacing:-0.02em");
  out += textRule("h-tag", kSansStack, "15.5px", 400, p.Text);
  out += textRule("h-foot", kMonoStack, "12.5px", 500, p.Muted);
  // The sideways flow is set on the path and the bobbing on the group around it. Both animate the
  // transform, so on a single element one would replace the other.
  out += "@keyframes wave-flow-left{from{transform:translateX(0)}to{transform:translateX(-840px)}}"
         "@keyframes wave-flow-right{from{transform:translateX(-840px)}to{transform:translateX(0)}}"
         "@keyframes wave-bob-a{from{transform:translateY(-4px)}to{transform:translateY(4px)}}"
         "@keyframes wave-bob-b{from{transform:translateY(5px)}to{transform:translateY(-5px)}}"
         "@keyframes hero-glint-move{0%{transform:translateX(-260px);opacity:0}2%{opacity:1}12%{opacity:1}14%,100%{"
         "transform:translateX(900px);opacity:0}}"
         ".wave-a{animation:wave-flow-left 19s linear infinite}.wave-b{animation:wave-flow-right 29s linear infinite}"
         ".wave-bob-a{animation:wave-bob-a 7.3s ease-in-out infinite alternate}"
         ".wave-bob-b{animation:wave-bob-b 11.1s ease-in-out infinite alternate}";
  out += glintRule("glint", "hero-glint-move", "hero");
  out += std::string(kReducedMotion) + "</style>";
  out += R"~(<g clip-path="url(#hero-clip)"><rect x="0" y="0" width="840" height="210" fill="url(#hero-bg)"/>)~";
  out += R"~(<g class="wave-bob-b"><path class="wave-b" fill="url(#hero-aurora-soft)" d=")~" + wavePath(164, 132, 140, 47, 93) +
         R"~("/></g>)~";
  out += R"~(<g class="wave-bob-a"><path class="wave-a" fill="url(#hero-aurora)" d=")~" + wavePath(160, 124, 210, 70, 140) +
         R"~("/></g>)~";
  out += R"~(<path d="M1 14 A13 13 0 0 1 14 1 L826 1 A13 13 0 0 1 839 14" fill="none" stroke="url(#hero-top-taper)" stroke-width="2.5"/>)~";
  out += R"~(<rect class="glint" x="0" y="0" width="220" height="3" fill="url(#hero-glint)"/>)~";
  if (hasIcon) {
    out += R"~(<g transform="translate(36, 46)">)~";
    if (icon.raster) {
      // The tile reaches 2 units past the 72-unit icon on each side, which gives 76.
      out += fmt::format(
          R"~(<rect x="-2" y="-2" width="76" height="76" rx="14" fill="{}" stroke="{}" stroke-width="1"/><g clip-path="url(#hero-icon-clip)">{}</g>)~",
          p.CodeBackground, p.MutedBorder, icon.markup);
    } else {
      out += icon.markup;
    }
    out += "</g>";
  }
  // A title too long for its row even at half size is cut; one that is
  // only somewhat too long is drawn smaller.
  double textWidth = kW - 36 - textX;
  title = fitLine(title, 30, true, textWidth);
  out += fmt::format(R"~(<text class="h-title" x="{}" y="{}"{}>{}</text>)~", textX, titleY,
                     fitTextAttrs(title, 30, true, textWidth), platform::EscapeXML(title));
  for (size_t i = 0; i < tagline.size(); ++i) {
    out += fmt::format(R"~(<text class="h-tag" x="{}" y="{}"{}>{}</text>)~", textX, titleY + 28 + 22 * static_cast<int>(i),
                       fitTextAttrs(tagline[i], 15.5, false, textWidth), platform::EscapeXML(tagline[i]));
  }
  // The footer line shares its row: the platforms keep their width, the
  // address gets the rest.
  double platformsWidth = platforms.empty() ? 0 : std::min(estimateTextWidth(platforms, 12.5, false), 360.0);
  if (!footer.empty()) {
    // The row runs from 36 to 804. Platforms 100 wide leave the address 768 - 124 = 644 units; at
    // their limit of 360 they leave 384, and the gap of 24 remains in both cases.
    double room = 804 - 36 - (platforms.empty() ? 0 : platformsWidth + 24);
    footer = fitLine(footer, 12.5, false, room);
    out += fmt::format(R"~(<text class="h-foot" x="36" y="187"{}>{}</text>)~", fitTextAttrs(footer, 12.5, false, room),
                       platform::EscapeXML(footer));
  }
  if (!platforms.empty()) {
    platforms = fitLine(platforms, 12.5, false, 360);
    out += fmt::format(R"~(<text class="h-foot" x="804" y="187" text-anchor="end"{}>{}</text>)~",
                       fitTextAttrs(platforms, 12.5, false, 360), platform::EscapeXML(platforms));
  }
  out += "</g>" + borderRect(kW, kH, 14, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

// Copies the display facts and the theme but neither the icon's bytes nor its MIME type. Unless
// the caller sets IconData afterwards, the card is drawn without an icon.
HeroOptions heroOptionsFor(const ProjectAssets& a, const Theme& theme) {
  HeroOptions o;
  o.Title = a.Title;
  o.Description = a.Description;
  o.IconPath = a.IconPath;
  o.IconFormat = a.IconFormat;
  o.PreviewKind = a.PreviewKind;
  o.PreviewImage = a.PreviewImage;
  o.TerminalLines = a.TerminalLines;
  o.FooterURL = a.FooterURL;
  o.Platforms = a.Platforms;
  o.Theme = theme;
  return o;
}

// Tests only how the text begins, after blanks and with case counting. Any XML declaration is
// accepted, so the sanitizer still has to deal with what follows.
bool looksLikeSVG(std::string_view bytes) {
  std::string t = std::string(platform::TrimUnicodeSpace(bytes));
  return t.starts_with("<svg") || t.starts_with("<?xml");
}

// Drops a lower-case scheme and all trailing slashes, for display only. If nothing is left, the
// address is omitted from the card.
std::string displayFooterURL(std::string_view url) {
  std::string t = std::string(platform::TrimUnicodeSpace(url));
  if (t.starts_with("https://")) t.erase(0, 8);
  if (t.starts_with("http://")) t.erase(0, 7);
  while (!t.empty() && t.back() == '/') t.pop_back();
  return t;
}

// Only the icon can make this fail, and it is prepared first, so no variant is drawn for a bad
// one.
Result<cardPair> RenderHero(const HeroOptions& options) {
  auto icon = prepareHeroIcon(options);
  if (!icon.ok()) return icon.error();
  Palette dark = normalizePalette(options.Theme.Dark, defaultDarkPalette());
  Palette light = normalizePalette(options.Theme.Light, defaultLightPalette());
  return cardPair{renderHeroVariant(*icon, true, options, dark), renderHeroVariant(*icon, false, options, light)};
}

}  // namespace vestak::social
