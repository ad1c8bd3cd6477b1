/*
 * Draws a wide SVG banner that invites people to a community platform, once with the dark palette
 * and once with the light one. RenderCommunityBanner matches the platform name to a table of
 * default wording, looks up its icon, fills blank texts from that table and turns the raw counts
 * into one line of live text. That live text then decides the layout: with it the banner gets a
 * count pill and a pulsing dot, without it a glint sweeps along the top edge. Both variants
 * receive the same texts, so they differ only in colour.
 */
#include <cmath>

#include <fmt/format.h>

#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/cards.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

// Default wording for one platform. The platform field is the match key and must be lower case,
// because it is compared with a lowered name; the same key must also have an entry in the icon
// lookup.
struct communityCopy {
  std::string_view platform;
  std::string_view title;
  std::string_view subtitle;
};

constexpr communityCopy kCommunityCopy[] = {
    {"discord", "Join the Discord community", "Chat, get help, and share what you build"},
    {"telegram", "Join the Telegram community", "Chat, get updates, and connect with the community"},
    {"matrix", "Join the Matrix room", "Open federated chat for users and contributors"},
    {"slack", "Join the Slack workspace", "Connect with maintainers and contributors"},
    {"irc", "Join the IRC channel", "Real-time chat with the community"},
    {"forum", "Join the community forum", "Questions, ideas, and long-form discussions"},
    {"discussions", "Join GitHub Discussions", "Ask questions, share ideas, and follow updates"},
};

// The texts after defaults are applied, not yet escaped. An empty live string means there is no
// figure to show and switches the whole layout.
struct bannerTexts {
  std::string title, subtitle, live, button;
};

// Keeps the first wrapped line of at most max cells. If wrapping yields no lines, the text comes
// back as it was.
std::string firstLine(const std::string& text, int max) {
  auto lines = wrapTextCells(text, max, 1);
  return lines.empty() ? text : lines[0];
}

// Builds one variant from top to bottom, so later shapes paint over earlier ones. The clipped
// group opened for the background is closed by the button's markup, and the border follows it so
// that the clip does not cut it.
std::string renderCommunityVariant(const std::string& key, const bannerTexts& t, const IconInfo& row, const Palette& p) {
  bool live = !t.live.empty();
  // The button label's colour is derived from the fill actually used, so the fallback to Primary
  // has to be settled first.
  std::string fill = p.PrimaryBackground.empty() ? p.Primary : p.PrimaryBackground;
  std::string ink = contrastOnFill(fill);
  // The limits are tighter with live text because the pill takes space from the same row.
  std::string title = firstLine(t.title, live ? 38 : 48);
  std::string subtitle = firstLine(t.subtitle, live ? 46 : 60);
  std::string out = svgOpen(840, 68, title, title);
  out += "<defs>" + clipRect("comm-clip", "0.5", "0.5", "839", "67", 12) + glintGradient("comm-glint", p.Primary, "0.85");
  out += "</defs><style>" + textRule("c-title", kSansStack, "15.5px", 700, p.Heading) +
         textRule("c-sub", kSansStack, "12.5px", 400, p.Muted) + textRule("c-live", kMonoStack, "12px", 500, p.Text) +
         textRule("c-cta", kSansStack, "12px", 700, ink, "letter-spacing:0.06em");
  if (live) {
    out += "@keyframes sonar-ring{0%{transform:scale(1);opacity:0.65}100%{transform:scale(2.4);opacity:0}}"
           ".sonar{transform-box:fill-box;transform-origin:center;animation:sonar-ring 2.6s ease-out infinite}";
  } else {
    out += sweepKeyframes("comm-sweep", 220, 880) + glintRule("c-glint", "comm-sweep", key);
  }
  out += std::string(kReducedMotion) + "</style>";
  out += fmt::format(R"~(<g clip-path="url(#comm-clip)"><rect x="0" y="0" width="840" height="68" fill="{}"/>)~",
                     p.CardBackground);
  if (!live) out += R"~(<rect class="c-glint" x="0" y="0" width="180" height="2" fill="url(#comm-glint)"/>)~";
  out += fmt::format(R"~(<rect x="20" y="16" width="36" height="36" rx="9" fill="{}" stroke="{}" stroke-width="1"/>)~",
                     p.CodeBackground, p.MutedBorder);
  out += fmt::format(R"~(<g transform="translate(27, 23) scale(0.916667)" fill="{}"><path fill-rule="evenodd" d="{}"/></g>)~",
                     p.Primary, row.Path);
  int pill = 0;
  if (live) {
    // Width is estimated at 7.6 units per code point plus 38 for the dot and padding. "1
    // discussion" has 12 code points: 91.2 rounds up to 92, giving a pill of 130 that starts at x
    // 598 and leaves 518 units for the title. Counting code points rather than bytes keeps the
    // middle dot from counting twice.
    pill = static_cast<int>(std::ceil(static_cast<double>(platform::RuneCount(t.live)) * 7.6)) + 38;
    pill = std::clamp(pill, 100, 320);
  }
  // Title and subtitle end before the count pill, or before the button.
  double room = (live ? 728 - pill : 742) - 68 - 12;
  out += fmt::format(R"~(<text class="c-title" x="68" y="30"{}>{}</text>)~", fitTextAttrs(title, 15.5, true, room),
                     platform::EscapeXML(title));
  out += fmt::format(R"~(<text class="c-sub" x="68" y="49"{}>{}</text>)~", fitTextAttrs(subtitle, 12.5, false, room),
                     platform::EscapeXML(subtitle));
  if (live) {
    // Everything here is placed from the pill's right end at x 728: the dot sits 14 units inside
    // the left edge and the text starts at 26. The pulsing circle lies under a steady one, so a
    // dot remains visible while the ring fades.
    out += fmt::format(
        R"~(<rect x="{}" y="20" width="{}" height="28" rx="14" fill="{}" stroke="{}" stroke-width="1"/><circle class="sonar" cx="{}" cy="34" r="4" fill="{}"/><circle cx="{}" cy="34" r="3.5" fill="{}"/><text class="c-live" x="{}" y="38">{}</text>)~",
        728 - pill, pill, p.CodeBackground, p.MutedBorder, 742 - pill, p.Primary, 742 - pill, p.Primary, 754 - pill,
        platform::EscapeXML(t.live));
  }
  out += fmt::format(
      R"~(<rect x="742" y="18" width="80" height="32" rx="8" fill="{}"/><text class="c-cta" x="782" y="38" text-anchor="middle"{}>{}</text></g>)~",
      fill, fitTextAttrs(t.button, 12, true, 70), platform::EscapeXML(t.button));
  out += borderRect(840, 68, 12, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

// Chooses the wording from whichever counts are positive; zero and negative counts are treated as
// unknown. An empty result selects the banner layout without a pill. The platform must already be
// lower case, as RenderCommunityBanner passes it.
std::string formatCommunityLiveText(std::string_view platform, int64_t online, int64_t members, int64_t discussions) {
  if (platform == "discussions") {
    if (discussions <= 0) return "";
    return discussions == 1 ? "1 discussion" : formatCount(discussions) + " discussions";
  }
  if (online > 0 && members > 0) return formatCount(online) + " online \u00b7 " + formatCount(members) + " members";
  if (online > 0) return formatCount(online) + " online";
  if (members > 0) return formatCount(members) + " members";
  return "";
}

Result<cardPair> RenderCommunityBanner(const CommunityBannerOptions& o) {
  // The trimmed, lowered key serves the table, the icon lookup and the live text alike.
  std::string key = platform::LowerASCII(platform::TrimUnicodeSpace(o.Platform));
  const communityCopy* copy = nullptr;
  for (const communityCopy& c : kCommunityCopy) {
    if (c.platform == key) copy = &c;
  }
  if (!copy) return Error::New("unsupported community platform " + platform::Quote(o.Platform));
  const IconInfo* row = LookupLinkIcon(key);
  if (!row) return Error::New("missing icon for community platform " + platform::Quote(key));
  // Texts made only of whitespace count as missing and take the default.
  bannerTexts t;
  t.title = std::string(platform::TrimUnicodeSpace(o.Title));
  if (t.title.empty()) t.title = std::string(copy->title);
  t.subtitle = std::string(platform::TrimUnicodeSpace(o.Subtitle));
  if (t.subtitle.empty()) t.subtitle = std::string(copy->subtitle);
  t.button = std::string(platform::TrimUnicodeSpace(o.ActionLabel));
  if (t.button.empty()) t.button = "JOIN";
  t.live = formatCommunityLiveText(key, o.Online, o.Members, o.Discussions);
  Palette dark = normalizePalette(o.Theme.Dark, defaultDarkPalette());
  Palette light = normalizePalette(o.Theme.Light, defaultLightPalette());
  return cardPair{renderCommunityVariant(key, t, *row, dark), renderCommunityVariant(key, t, *row, light)};
}

}  // namespace vestak::social
