#pragma once
// The read-only tables of the social cards, built once when the program
// starts: the link icons (one row per kind of project link, with the
// service's glyph and brand colours), the package hosts, and the patterns
// shared by the driver, the community readers and the icon sanitiser.

#include <string_view>

#include <re2/re2.h>

namespace vestak::social {

/// One kind of project link. Accents are empty where the card uses the
/// palette instead.
struct IconInfo {
  std::string_view Key;
  std::string_view Label;
  std::string_view Path;  ///< SVG path data in a 24 x 24 box
  std::string_view AccentDark;
  std::string_view AccentLight;
};

/// One kind of package repository a project can be installed from.
struct PackageHostInfo {
  std::string_view Host;
  std::string_view Label;
  std::string_view Domain;
  std::string_view Path;
  std::string_view AccentDark;
  std::string_view AccentLight;
};

/// The row whose key is exactly `key` (callers trim and lower-case).
const IconInfo* LookupLinkIcon(std::string_view key);
/// The row whose host is exactly `host` (callers trim and lower-case).
const PackageHostInfo* LookupPackageHost(std::string_view host);

/// The shared patterns, compiled once.
struct socialPatterns {
  RE2 assetsSHA{"^[0-9a-fA-F]{7,64}$"};
  RE2 discordInvite{"^[A-Za-z0-9_-]{2,64}$"};
  RE2 telegramPath{"^[A-Za-z0-9_+-]{1,128}$"};
  RE2 telegramExtra{R"re((?is)<div\s+class="[^"]*\btgme_page_extra\b[^"]*"[^>]*>(.*?)</div>)re"};
  RE2 telegramCount{R"re((?i)(\d[\d\s,\x{00a0}]*)\s+(?:members?|subscribers?)\b)re"};
  RE2 sponsorHovercard{R"re(data-hovercard-url="/(?:users|orgs)/([A-Za-z0-9](?:[A-Za-z0-9-]{0,37}[A-Za-z0-9])?)/hovercard")re"};
  RE2 sponsorAlt{R"re(alt="@([A-Za-z0-9](?:[A-Za-z0-9-]{0,37}[A-Za-z0-9])?)")re"};
  RE2 cssURL{R"re((?i)url\(\s*(?:'([^']*)'|"([^"]*)"|([^)]*))\s*\))re"};
  RE2 outside{R"re((?i)(?:https?:|javascript:|vbscript:|//))re"};
  RE2 hover{R"re((?i):hover\b)re"};
  RE2 expression{R"re((?i)expression\s*\()re"};
  RE2 rasterData{R"re((?i)^data:image/(?:png|jpeg|jpg|webp|gif|avif);base64,[A-Za-z0-9+/=\s]+$)re"};
  RE2 selectorID{R"re(#([A-Za-z_][A-Za-z0-9_-]*))re"};
};
const socialPatterns& patterns();

}  // namespace vestak::social
