/*
 * Draws an animated SVG card that thanks contributors, with text and counts on the left and
 * avatars rising like balloons on the right. RenderContributors takes the first entries of the
 * list and renders them once per palette. For each variant, layoutContributorBalloons places the
 * avatars in rows and asks contributorBalloonTiming for their motion. That motion comes from a
 * hash of login and position rather than from random numbers, so the same list gives the same card
 * and both variants move alike.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <openssl/sha.h>
#include <utf8proc.h>

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/social/card_drawing.hpp"
#include "internal/social/live_cards.hpp"
#include "internal/social/tables.hpp"

namespace vestak::social {

namespace {

// Indexed by a hash byte modulo 5, so the length and that modulus must change together.
constexpr double kSwayDurations[5] = {3.1, 3.7, 4.1, 4.3, 4.7};
constexpr size_t kShown = 20;

// Reads 8 bytes with the most significant first, so the value does not depend on the machine's
// byte order. The caller must supply all 8.
uint64_t be64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// A negative CSS delay starts an animation partway through its cycle, so the balloons are already
// spread out when the card appears. The value is rounded to tenths and is at least 0.2 in size:
// 3.14 gives -3.1 and 0 gives -0.2.
double negativeDelay(double seconds) {
  double r = std::round(seconds * 10);
  return -std::max(r / 10, 0.2);
}

// Writes definitions and styles first, then the text, then the balloons. Index k ties a balloon's
// clip path, its two style classes and its contributor together, which works because the layout
// keeps the order of the shown list.
std::string renderContributorsVariant(std::string_view projectTitle, const std::vector<Contributor>& shown,
                                      int64_t total, const Palette& p) {
  std::string t = std::string(platform::TrimUnicodeSpace(projectTitle));
  std::string subtitleText = "Every commit, issue, and review helps shape " + (t.empty() ? std::string("this project") : t);
  std::vector<std::string> subtitle = wrapTextCells(subtitleText, 54, 2);
  // The total is never allowed below the number of avatars drawn, so the count cannot contradict
  // the picture.
  int64_t T = std::max<int64_t>(total, static_cast<int64_t>(shown.size()));
  std::string count = T == 1 ? "1 contributor" : formatCount(T) + " contributors";
  std::string more;
  // With no avatars at all, the extra pill is left out because the main count already says
  // everything.
  if (!shown.empty() && static_cast<int64_t>(shown.size()) < T) {
    more = "+" + formatCount(T - static_cast<int64_t>(shown.size())) + " more";
  }
  const std::string heading = "Thank you to our contributors";
  std::string ring = mixHex(p.Primary, p.MutedBorder, 0.65), pillStroke = mixHex(p.Primary, p.MutedBorder, 0.45);
  std::string initialsInk = contrastOnFill(p.Primary);
  std::vector<balloonPos> balloons = layoutContributorBalloons(shown);

  std::string out = svgOpen(840, 150, heading, heading + " (" + count + ")");
  out += "<defs>" + clipRect("contrib-clip", "0.5", "0.5", "839", "149", 14) +
         R"~(<clipPath id="contrib-field"><rect x="424" y="2" width="415" height="146"/></clipPath>)~";
  for (size_t k = 0; k < balloons.size(); ++k) {
    out += fmt::format(R"~(<clipPath id="cb-c{}"><circle cx="{}" cy="{}" r="19"/></clipPath>)~", k, balloons[k].cx,
                       balloons[k].cy);
  }
  out += "</defs><style>";
  out += textRule("cb-title", kSansStack, "18px", 700, p.Heading, "letter-spacing:-0.01em") +
         textRule("cb-sub", kSansStack, "13px", 400, p.Muted) + textRule("cb-pill", kMonoStack, "12px", 600, p.Heading) +
         textRule("cb-more", kMonoStack, "11.5px", 500, p.Muted) + textRule("cb-init", kSansStack, "13px", 700, initialsInk);
  std::vector<int> heights;
  std::vector<std::string> sways;
  for (const balloonPos& b : balloons) {
    // Keyframes are named after the row height, so balloons in the same row share one rule.
    if (std::find(heights.begin(), heights.end(), b.cy) == heights.end()) {
      heights.push_back(b.cy);
      // The offsets carry the centre from y 172 to y -24, whatever the row. For a row at 75 that
      // is 97px down to -99px. With a radius of 19, the balloon starts and ends outside the
      // 150-unit card, so the loop's jump is not seen.
      out += fmt::format(
          "@keyframes cb-rise-{0}{{0%{{transform:translateY({1}px);opacity:0}}12%{{opacity:1}}88%{{opacity:1}}100%{{"
          "transform:translateY({2}px);opacity:0}}}}",
          b.cy, 172 - b.cy, -b.cy - 24);
    }
    // Sway rules are shared in the same way, by distance and direction. The same name is rebuilt
    // in the per-balloon classes below, so the two formats must agree.
    std::string key = fmt::format("{}-{}", b.swayPx, b.swayDir);
    if (std::find(sways.begin(), sways.end(), key) == sways.end()) {
      sways.push_back(key);
      int from = b.swayDir == "l" ? -b.swayPx : b.swayPx;
      out += fmt::format("@keyframes cb-sway-{}{{from{{transform:translateX({}px)}}to{{transform:translateX({}px)}}}}", key,
                         from, -from);
    }
  }
  for (size_t k = 0; k < balloons.size(); ++k) {
    const balloonPos& b = balloons[k];
    out += fmt::format(".cb-f{}{{animation:cb-rise-{} {}s linear {}s infinite}}", k, b.cy, formatOneDecimal(b.duration),
                       formatOneDecimal(b.delay));
    out += fmt::format(".cb-s{}{{animation:cb-sway-{}-{} {}s ease-in-out {}s infinite alternate}}", k, b.swayPx, b.swayDir,
                       formatOneDecimal(b.swayDur), formatOneDecimal(b.swayDelay));
  }
  // Without animation the balloons stand fully visible at the centres the layout gave them.
  out += "@media (prefers-reduced-motion: reduce) { * { animation: none !important; } .cb-float, .cb-sway { opacity: 1 "
         "!important; transform: none !important; } }</style>";
  out += fmt::format(R"~(<g clip-path="url(#contrib-clip)"><rect x="0" y="0" width="840" height="150" fill="{}"/>)~",
                     p.CardBackground);
  // Two subtitle lines move the heading up and the pills down. The text then sits at 42, 66 and 84
  // with the pills at 104; with one line it is 48 and 72, with the pills at 98.
  int headingY = subtitle.size() == 2 ? 42 : 48;
  out += fmt::format(R"~(<text x="28" y="{}" class="cb-title">{}</text>)~", headingY, platform::EscapeXML(heading));
  for (size_t i = 0; i < subtitle.size(); ++i) {
    out += fmt::format(R"~(<text x="28" y="{}" class="cb-sub"{}>{}</text>)~", headingY + 24 + 18 * static_cast<int>(i),
                       fitTextAttrs(subtitle[i], 13, false, 390), platform::EscapeXML(subtitle[i]));
  }
  int P = subtitle.size() == 2 ? 104 : 98;
  // Estimates 8.5 units per byte plus 32 for dot and padding, and at least 120. "1 contributor"
  // has 13 bytes, so 110.5 rounds up to 111 and the pill is 143 wide.
  int W = std::max(static_cast<int>(std::ceil(8.5 * static_cast<double>(count.size()))) + 32, 120);
  out += fmt::format(
      R"~(<rect x="28" y="{0}" width="{1}" height="26" rx="13" fill="{2}" stroke="{3}" stroke-width="1"/><circle cx="42" cy="{4}" r="3.5" fill="{5}"/><text x="52" y="{6}" class="cb-pill">{7}</text>)~",
      P, W, p.CodeBackground, pillStroke, P + 13, p.Primary, P + 17, platform::EscapeXML(count));
  if (!more.empty()) {
    int M = std::max(static_cast<int>(std::ceil(8.5 * static_cast<double>(more.size()))) + 28, 64);
    // Starts 8 units after the first pill, which itself begins at x 28, hence W + 36. The label is
    // centred on half its own width.
    out += fmt::format(
        R"~(<rect x="{0}" y="{1}" width="{2}" height="26" rx="13" fill="{3}" stroke="{4}" stroke-width="1"/><text x="{5}" y="{6}" text-anchor="middle" class="cb-more">{7}</text>)~",
        W + 36, P, M, p.CodeBackground, p.MutedBorder, W + M / 2 + 36, P + 17, platform::EscapeXML(more));
  }
  // Keeps the moving balloons in the right part of the card, from x 424, so they do not drift over
  // the text.
  out += R"~(<g clip-path="url(#contrib-field)">)~";
  for (size_t k = 0; k < balloons.size(); ++k) {
    const balloonPos& b = balloons[k];
    std::string login = std::string(platform::TrimUnicodeSpace(shown[k].Login));
    std::string avatar = std::string(platform::TrimUnicodeSpace(shown[k].AvatarDataURI));
    // Rise and sway both animate transform, and on a single element one would override the other.
    // Nested groups let the two movements add up.
    out += fmt::format(R"~(<g class="cb-float cb-f{0}"><g class="cb-sway cb-s{0}">)~", k);
    if (!login.empty()) out += "<title>@" + platform::EscapeXML(login) + "</title>";
    // An avatar is embedded only if the whole string matches the raster data pattern; anything
    // else falls back to a disc with initials.
    if (!avatar.empty() && RE2::FullMatch(avatar, patterns().rasterData)) {
      out += fmt::format(
          R"~(<image x="{}" y="{}" width="38" height="38" href="{}" clip-path="url(#cb-c{})" preserveAspectRatio="xMidYMid slice"/><circle cx="{}" cy="{}" r="19" fill="none" stroke="{}" stroke-width="1.5"/>)~",
          b.cx - 19, b.cy - 19, platform::EscapeXML(avatar), k, b.cx, b.cy, ring);
    } else {
      out += fmt::format(
          R"~(<circle cx="{}" cy="{}" r="19" fill="{}" stroke="{}" stroke-width="1.5"/><text x="{}" y="{}" text-anchor="middle" class="cb-init">{}</text>)~",
          b.cx, b.cy, p.Primary, ring, b.cx, b.cy + 5, platform::EscapeXML(contributorInitials(login)));
    }
    out += "</g></g>";
  }
  out += "</g></g>" + borderRect(840, 150, 14, cardBorder(p)) + "</svg>";
  return out;
}

}  // namespace

// Derives the motion from a SHA-256 hash of the trimmed, lowered login and the index, using
// separate bytes for each property. The index also keeps repeated logins from moving in step.
// Position and row are left for the layout to fill in.
balloonPos contributorBalloonTiming(std::string_view login, int index, int count) {
  std::string key = fmt::format("{}#{}", platform::ToLowerSimple(platform::TrimUnicodeSpace(login)), index);
  unsigned char h[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), h);
  uint64_t A = be64(h), B = be64(h + 8);
  balloonPos b;
  // Gives 12.0 to 20.0 seconds in steps of a tenth.
  b.duration = 12 + static_cast<double>(A % 81) / 10;
  // Spreads the balloons evenly over the cycle and adds up to 0.099 of jitter. Index 3 of 10 with
  // a jitter of 0.05 gives phase 0.35, so a 16-second rise gets a delay of -5.6. Taking at least 1
  // for the count avoids dividing by zero.
  double phase = std::fmod(static_cast<double>(index) / std::max(count, 1) + static_cast<double>(B % 100) / 1000, 1.0);
  b.delay = negativeDelay(phase * b.duration);
  b.swayDir = (h[16] & 1) ? "r" : "l";
  b.swayDur = kSwayDurations[h[17] % 5];
  b.swayPx = 12 + h[18] % 5;
  // Two bytes give a fraction in thousandths of the sway time. Bytes 2 and 88 make 600, so a
  // 4.1-second sway is offset by 2.46, rounded to -2.5.
  double W = static_cast<double>(((static_cast<unsigned>(h[19]) << 8) | h[20]) % 1000);
  b.swayDelay = negativeDelay(W / 1000 * b.swayDur);
  return b;
}

// Uses one row for up to 5 contributors, two for up to 12 and three beyond that. Results come out
// in input order, row by row, and an empty list gives no balloons.
std::vector<balloonPos> layoutContributorBalloons(const std::vector<Contributor>& contributors) {
  int n = static_cast<int>(contributors.size());
  std::vector<balloonPos> out;
  if (n == 0) return out;
  std::vector<int> rows;
  std::vector<int> heights;
  if (n <= 5) {
    rows = {n};
    heights = {75};
  } else if (n <= 12) {
    rows = {(n + 1) / 2, n - (n + 1) / 2};
    heights = {48, 102};
  } else {
    // Splits as evenly as possible with the larger rows first: 13 becomes 5, 4, 4 and 20 becomes
    // 7, 7, 6.
    int first = (n + 2) / 3, second = (n - first + 1) / 2;
    rows = {first, second, n - first - second};
    heights = {34, 75, 116};
  }
  int s = rows.size() == 3 ? 50 : 56;
  int index = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    int c = rows[r];
    // Centres the row on x 626. A second row of fewer than 7 is centred 10 units further right, so
    // equal rows do not line up exactly. Seven balloons at a spacing of 50 run from 476 to 776.
    int start = (r == 1 && c < 7 ? 636 : 626) - ((c - 1) * s) / 2;
    for (int k = 0; k < c; ++k, ++index) {
      balloonPos b = contributorBalloonTiming(contributors[static_cast<size_t>(index)].Login, index, n);
      // Up to 20 contributors never give a row of more than 7, so the clamp takes effect only for
      // longer lists.
      b.cx = std::clamp(start + k * s, 452, 802);
      b.cy = heights[r];
      b.row = static_cast<int>(r);
      out.push_back(b);
    }
  }
  return out;
}

// Takes the first characters of the first two name parts, or the first two characters when there
// is only one part: "blue-fox" gives "BF" and "octocat" gives "OC". A blank login gives "?".
std::string contributorInitials(std::string_view loginText) {
  std::string login = std::string(platform::TrimUnicodeSpace(loginText));
  if (login.empty()) return "?";
  std::u32string cps = platform::DecodeAll(login);
  std::vector<std::u32string> parts;
  std::u32string cur;
  for (char32_t c : cps) {
    if (c == '-' || c == '.' || c == '_' || platform::IsSpace(c)) {
      // Empty parts are dropped, so leading or doubled separators do no harm and every stored part
      // has a first character to pick.
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::u32string picked;
  if (parts.size() >= 2) picked = {parts[0][0], parts[1][0]};
  else picked = cps.substr(0, 2);
  std::string out;
  // Uppercases one code point at a time, so the result never grows beyond two characters.
  for (char32_t c : picked) platform::AppendRune(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
  return out;
}

cardPair RenderContributors(std::string_view projectTitle, const std::vector<Contributor>& contributors,
                            int64_t total, const Theme& theme) {
  // Takes the first entries in the caller's order without sorting. The full total is passed on
  // separately, so people who are not drawn can still appear in the "more" pill.
  std::vector<Contributor> shown(contributors.begin(),
                                 contributors.begin() + static_cast<long>(std::min(contributors.size(), kShown)));
  return cardPair{renderContributorsVariant(projectTitle, shown, total, normalizePalette(theme.Dark, defaultDarkPalette())),
                  renderContributorsVariant(projectTitle, shown, total, normalizePalette(theme.Light, defaultLightPalette()))};
}

}  // namespace vestak::social
