/*
 * Draws the project statistics card as an SVG string, once for the dark and once for the light
 * palette. RenderStats completes each theme palette with its default and passes the same data to
 * renderStatsVariant, so the two variants differ only in colour. The card is 840 wide and split
 * into four columns of 210, each with a pulsing dot, a label and a value.
 */
#include <fmt/format.h>

#include "internal/platform/text.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/live_cards.hpp"

namespace vestak::social {

namespace {

std::string renderStatsVariant(const StatsData& s, const Palette& p) {
  struct column {
    std::string label, value, cls;
  };
  // The position in this array fixes both the column and the d0 to d3 class that delays its dot.
  // Without a creation date the last column shows a dash.
  const column cols[4] = {
      {"COMMITS", formatCount(s.Commits), "s-val-mono"},
      {"ISSUES", formatCount(s.OpenIssues) + " open \u00b7 " + formatCount(s.ClosedIssues) + " closed", "s-val-sans"},
      {"PULL REQUESTS", formatCount(s.MergedPRs) + " merged \u00b7 " + formatCount(s.OpenPRs) + " open", "s-val-sans"},
      {"ESTABLISHED", s.CreatedAt ? monthYear(*s.CreatedAt) : "\u2014", "s-val-sans"},
  };
  std::string out = svgOpen(840, 98, "Project statistics", "Project statistics");
  out += "<defs>" + clipRect("stats-clip", "0.5", "0.5", "839", "97", 12) + "</defs><style>";
  out += textRule("s-label", kSansStack, "10.5px", 600, p.Muted, "letter-spacing:0.08em") +
         textRule("s-val-sans", kSansStack, "14px", 700, p.Heading) + textRule("s-val-mono", kMonoStack, "14px", 700, p.Heading);
  out += "@keyframes stat-pulse{0%,100%{opacity:0.45;transform:scale(0.92)}50%{opacity:1;transform:scale(1.15)}}"
         ".s-dot{transform-box:fill-box;transform-origin:center;animation:stat-pulse 3.4s ease-in-out infinite}"
         ".d0{animation-delay:0s}.d1{animation-delay:0.7s}.d2{animation-delay:1.4s}.d3{animation-delay:2.1s}" +
         std::string(kReducedMotion) + "</style>";
  out += fmt::format(R"~(<g clip-path="url(#stats-clip)"><rect x="0" y="0" width="840" height="98" fill="{}"/>)~",
                     p.CardBackground);
  for (int i = 0; i < 4; ++i) {
    const column& c = cols[i];
    int n = static_cast<int>(c.label.size());
    // Centres the dot and label as one group, at an estimated 7 units per label character; byte
    // length works because the labels are ASCII. For COMMITS, n is 7 and start is -30, so the dot
    // sits at 78 and the text at 88. The group then spans about 75 to 137, around the column
    // centre of 105.
    int start = 210 * i - (7 * n + 12) / 2;
    // Dividers stand on the left edge of a column, so the first column has none.
    if (i > 0) {
      out += fmt::format(R"~(<line x1="{0}" y1="20" x2="{0}" y2="78" stroke="{1}" stroke-width="1"/>)~", 210 * i,
                         p.MutedBorder);
    }
    // Keeps the value to a single line of the wrapper's output; if the wrapper returns no line,
    // the raw value is used.
    auto lines = WrapText(c.value, 28, 1);
    std::string value = lines.empty() ? c.value : lines[0];
    out += fmt::format(R"~(<circle class="s-dot d{}" cx="{}" cy="30" r="3" fill="{}"/>)~", i, start + 108, p.Primary);
    out += fmt::format(R"~(<text x="{}" y="34" class="s-label">{}</text>)~", start + 118, platform::EscapeXML(c.label));
    out += fmt::format(R"~(<text x="{}" y="67" text-anchor="middle" class="{}">{}</text>)~", 210 * i + 105, c.cls,
                       platform::EscapeXML(value));
  }
  out += "</g>" + borderRect(840, 98, 12, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

cardPair RenderStats(const StatsData& stats, const Theme& theme) {
  return cardPair{renderStatsVariant(stats, normalizePalette(theme.Dark, defaultDarkPalette())),
                  renderStatsVariant(stats, normalizePalette(theme.Light, defaultLightPalette()))};
}

}  // namespace vestak::social
