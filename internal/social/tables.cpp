/*
 * Holds two fixed tables and finds rows in them by exact key, and hands out one shared set of
 * compiled regular expressions. Both tables are compile-time constants private to this source, so
 * the two lookup functions are the only way to reach a row. A caller passes a key it has already
 * normalised and gets back a pointer into the table, or null when no row matches. The pointer
 * stays valid for the whole run and is never to be freed. The expressions are different: they are
 * built at run time, when first asked for, and then live until the program exits.
 */
#include "internal/social/tables.hpp"

#include <array>

namespace vestak::social {

namespace {

// The glyphs are drawn with the even-odd fill rule: a contour inside
// another cuts a hole.
constexpr std::array<IconInfo, 27> kLinkIcons = {{
    {"website", "Website",
     "M12 2a10 10 0 1 1 0 20a10 10 0 1 1 0-20zm0 1.7a8.3 8.3 0 1 0 0 16.6a8.3 8.3 0 1 0 0-16.6zM11.2 4.6h1.6v6.6h6.6v1.6h-6.6v6.6h-1.6v-6.6H4.6v-1.6h6.6z",
     "", ""},
    {"x", "X", "M3.5 3h4.6l12.4 18h-4.6zM16.6 3h3.2l-6.1 7.1-1.7-2.4zM3.7 21l6.4-7.5 1.7 2.4L7 21z", "", ""},
    {"bluesky", "Bluesky",
     "M12 10.8C10.3 7.4 6.2 3.7 3.8 3.7 2.3 3.7 2 5.5 2.4 7.6c.6 2.7 2.9 3.6 5.4 3.4-3.1.7-4.6 2.6-2.5 4.8 2.6 2.7 5.1.2 6.7-3.3 1.6 3.5 4.1 6 6.7 3.3 2.1-2.2.6-4.1-2.5-4.8 2.5.2 4.8-.7 5.4-3.4.4-2.1.1-3.9-1.4-3.9-2.4 0-6.5 3.7-8.2 7.1z",
     "#38a6ff", "#0285ff"},
    {"mastodon", "Mastodon",
     "M4 5a3 3 0 0 1 3-3h10a3 3 0 0 1 3 3v8a3 3 0 0 1-3 3h-6l-4 4v-4a3 3 0 0 1-3-3zm3.5 2.5V13h2V9h1.5v4h2V9h1.5v4h2V7.5z",
     "#858afa", "#6364ff"},
    {"discord", "Discord",
     "M6 5.8C7.6 4.9 9 4.5 9.6 4.4l.5 1.1a13 13 0 0 1 3.8 0l.5-1.1c.6.1 2 .5 3.6 1.4 2 2.9 2.8 6 2.5 9.4a13 13 0 0 1-4.5 2.4l-1-1.6 1.6-.8a9.7 9.7 0 0 1-9.2 0l1.6.8-1 1.6A13 13 0 0 1 3.5 15.2C3.2 11.8 4 8.7 6 5.8zM9 10.6a1.6 1.7 0 1 0 0 3.4a1.6 1.7 0 1 0 0-3.4zm6 0a1.6 1.7 0 1 0 0 3.4a1.6 1.7 0 1 0 0-3.4z",
     "#7984f5", "#5865f2"},
    {"matrix", "Matrix",
     "M3 3h3.2v1.6H4.6v14.8h1.6V21H3zM21 3h-3.2v1.6h1.6v14.8h-1.6V21H21zM7.5 9h1.6v.8c.5-.6 1.2-1 2-1s1.4.4 1.7 1c.5-.6 1.2-1 2.1-1 1.4 0 2.1.9 2.1 2.4V15h-1.6v-3.5c0-.8-.3-1.2-1-1.2s-1.2.5-1.2 1.3V15h-1.6v-3.5c0-.8-.3-1.2-1-1.2s-1.2.5-1.2 1.3V15H7.5z",
     "#34d399", "#0dbd8b"},
    {"slack", "Slack", "M7.2 2h3.6v11H7.2zM11 7.2h11v3.6H11zM13.2 11h3.6v11h-3.6zM2 13.2h11v3.6H2z", "#e06c9f",
     "#4a154b"},
    {"irc", "IRC",
     "M9 3h2l-.8 5h3.6l.8-5h2l-.8 5H19v2h-3.5l-.6 4H18v2h-3.4l-.8 5h-2l.8-5H9l-.8 5h-2l.8-5H5v-2h3.3l.6-4H6V8h3.2zm1 7-.6 4h3.6l.6-4z",
     "", ""},
    {"telegram", "Telegram", "M2 11.3 21.5 3.8 18.3 20.2l-6-4.4-3 2.9v-5.2l9-8-11 6.7z", "#26a5e4", "#1d8cc4"},
    {"linkedin", "LinkedIn",
     "M4 3h16a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1zm2 7v8h2.5v-8zm1.3-4a1.4 1.4 0 1 0 0 2.8a1.4 1.4 0 1 0 0-2.8zm3.2 4v8H13v-4.2c0-1.2.6-1.8 1.5-1.8s1.3.6 1.3 1.8V18h2.5v-4.8c0-2.3-1.2-3.4-3-3.4-1 0-1.8.5-2.3 1.2V10z",
     "#4ea3f1", "#0a66c2"},
    {"youtube", "YouTube",
     "M4.5 5h15A2.5 2.5 0 0 1 22 7.5v9a2.5 2.5 0 0 1-2.5 2.5h-15A2.5 2.5 0 0 1 2 16.5v-9A2.5 2.5 0 0 1 4.5 5zm5.5 4v6l5-3z",
     "#ff5252", "#ff0000"},
    {"twitch", "Twitch",
     "M4 2h17v12l-5 5h-4l-3 3H7v-3H3V5zm2 2v11h3v2.5l2.5-2.5h4.5l3-3V4zm5 3h2v5h-2zm5 0h2v5h-2z", "#a970ff",
     "#9146ff"},
    {"podcast", "Podcast",
     "M12 2a3.5 3.5 0 0 1 3.5 3.5v6a3.5 3.5 0 0 1-7 0v-6A3.5 3.5 0 0 1 12 2zM5 11h2a5 5 0 0 0 10 0h2a7 7 0 0 1-6 6.9V21h3v1.5H8V21h3v-3.1A7 7 0 0 1 5 11z",
     "#c084fc", "#9333ea"},
    {"instagram", "Instagram",
     "M7 2h10a5 5 0 0 1 5 5v10a5 5 0 0 1-5 5H7a5 5 0 0 1-5-5V7a5 5 0 0 1 5-5zm0 2a3 3 0 0 0-3 3v10a3 3 0 0 0 3 3h10a3 3 0 0 0 3-3V7a3 3 0 0 0-3-3zm5 3.5a4.5 4.5 0 1 1 0 9a4.5 4.5 0 1 1 0-9zm0 2a2.5 2.5 0 1 0 0 5a2.5 2.5 0 1 0 0-5zm5.3-4a1.2 1.2 0 1 1 0 2.4a1.2 1.2 0 1 1 0-2.4z",
     "#f472b6", "#e4405f"},
    {"pixelfed", "Pixelfed",
     "M12 2a10 10 0 1 1 0 20a10 10 0 1 1 0-20zm-1.6 5.4v9.2l1.9-2.6h2.1a3.3 3.3 0 0 0 0-6.6z", "#a78bfa",
     "#6366f1"},
    {"tiktok", "TikTok", "M13 2h3a5 5 0 0 0 5 5v3a8 8 0 0 1-5-1.7V15a6 6 0 1 1-6-6v3.2a2.8 2.8 0 1 0 3 2.8z",
     "#ff4d79", "#fe2c55"},
    {"peertube", "PeerTube", "M5 2v10l7.5-5zM5 12v10l7.5-5zM12.5 7v10L20 12z", "#f59e0b", "#f1680d"},
    {"steam", "Steam",
     "M12 2a10 10 0 1 1-9.6 12.8l3.8 1.6a2.8 2.8 0 0 0 5.5-.8l3.4-2.4a3.7 3.7 0 1 0-3.7-3.8l-2.4 3.5a2.8 2.8 0 0 0-1.7.4L2.1 11A10 10 0 0 1 12 2zm3.4 5.2a2.2 2.2 0 1 1 0 4.4a2.2 2.2 0 1 1 0-4.4z",
     "#66c0f4", "#1b2838"},
    {"itchio", "itch.io",
     "M4 3h16l2 5a2.6 2.6 0 0 1-5 .6 2.6 2.6 0 0 1-5 0 2.6 2.6 0 0 1-5 0A2.6 2.6 0 0 1 2 8zm-.5 8a4 4 0 0 0 3.7-.6 4 4 0 0 0 4.8.6 4 4 0 0 0 4.8-.6 4 4 0 0 0 3.7.6V21h-17zM12 13.5 9.8 16h1.4v2.5h1.6V16h1.4z",
     "#ff6b6b", "#fa5c5c"},
    {"patreon", "Patreon", "M14.5 2.5a7 7 0 1 1 0 14a7 7 0 1 1 0-14zM2.5 2.5H6v19H2.5z", "#ff6b52", "#f96854"},
    {"github_sponsors", "GitHub Sponsors", "M12 21 3.6 12.6A5 5 0 0 1 12 5.8a5 5 0 0 1 8.4 6.8z", "#f472b6",
     "#ea4aaa"},
    {"kofi", "Ko-fi",
     "M3 6h14v7a5 5 0 0 1-5 5H8a5 5 0 0 1-5-5zm14 1h1.5a3.3 3.3 0 0 1 0 6.6H17V12h1.5a1.7 1.7 0 0 0 0-3.4H17zM10 9.2 8 11.2a1.4 1.4 0 0 0 2 2 1.4 1.4 0 0 0 2-2z",
     "#ff6b6b", "#ff5e5b"},
    {"forum", "Forum",
     "M3 3h12a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1H8l-4 3v-3H3a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1zm15 5h3a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1h-1v3l-4-3h-6a1 1 0 0 1-1-1v-2h6a3 3 0 0 0 3-3z",
     "", ""},
    {"email", "Email", "M3 5h18a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1zm1 2.4V17h16V7.4l-8 5.3z",
     "", ""},
    {"feed", "RSS or Atom feed",
     "M5.5 16a2.5 2.5 0 1 1 0 5a2.5 2.5 0 1 1 0-5zM3 10a11 11 0 0 1 11 11h-3a8 8 0 0 0-8-8zM3 3a18 18 0 0 1 18 18h-3A15 15 0 0 0 3 6z",
     "#fb923c", "#ea580c"},
    {"discussions", "GitHub Discussions",
     "M2 4a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2v6a2 2 0 0 1-2 2H8l-4 3.5V12a2 2 0 0 1-2-2zm16 3h2a2 2 0 0 1 2 2v6a2 2 0 0 1-2 2v3.5L16 17h-4a2 2 0 0 1-2-2v-1h4a4 4 0 0 0 4-4z",
     "", ""},
    {"github", "GitHub",
     "M12 2a10 10 0 0 0-3.2 19.5c.5.1.7-.2.7-.5v-1.8c-2.8.6-3.4-1.3-3.4-1.3-.5-1.2-1.1-1.5-1.1-1.5-.9-.6.1-.6.1-.6 1 .1 1.5 1 1.5 1 .9 1.5 2.4 1.1 2.9.8.1-.7.4-1.1.6-1.3-2.2-.3-4.6-1.1-4.6-5 0-1.1.4-2 1-2.7-.1-.3-.4-1.3.1-2.7 0 0 .8-.3 2.8 1a9.6 9.6 0 0 1 5 0c1.9-1.3 2.8-1 2.8-1 .5 1.4.2 2.4.1 2.7.6.7 1 1.6 1 2.7 0 3.9-2.3 4.7-4.6 5 .4.3.7.9.7 1.9V21c0 .3.2.6.7.5A10 10 0 0 0 12 2z",
     "", ""},
}};

// The package repository service that serves every host's packages under
// a name of its own ("apt." followed by this domain, and so on).
#define VESTAK_PACKAGE_DOMAIN "pkgs.vestak.dev"

// Every field is a string view filled by position, so two swapped values still compile; keep the
// order of PackageHostInfo, which has the domain before the path, unlike the icon rows. The domain
// is a macro because only adjacent string literals are joined by the compiler: the prefix "apt."
// and the macro become one constant with no run-time work. The count in the array type is kept by
// hand. One too small does not compile, while one too large adds a blank row at the end, which a
// lookup of an empty host would then find.
constexpr std::array<PackageHostInfo, 8> kPackageHosts = {{
    {"apt", "Debian and Ubuntu", "apt." VESTAK_PACKAGE_DOMAIN,
     "M12 2a10 10 0 1 1-10 10h3a7 7 0 1 0 7-7zm0 6a4 4 0 1 1-4 4h2.2a1.8 1.8 0 1 0 1.8-1.8z", "#e95420",
     "#e95420"},
    {"rpm", "Fedora and openSUSE", "rpm." VESTAK_PACKAGE_DOMAIN,
     "M12 2a10 10 0 1 1 0 20H2V12A10 10 0 0 1 12 2zm1 4.5a3 3 0 0 0-3 3V12H7.5v2.5H10V17h2.5v-2.5H15V12h-2.5V9.5a.6.6 0 0 1 .6-.6H16V6.5z",
     "#ee0000", "#ee0000"},
    {"pkg", "Arch Linux", "pkg." VESTAK_PACKAGE_DOMAIN,
     "M12 2 22 22c-2.6-1.5-4.9-2.4-6.7-2.7L12 13.3l-3.3 6C6.9 19.6 4.6 20.5 2 22z", "#1793d1", "#1793d1"},
    {"apk", "Alpine Linux", "apk." VESTAK_PACKAGE_DOMAIN, "M1.5 20 8.5 7.5l4.2 6.5 3.3-4.5 6.5 10.5z", "#7fc0e3",
     "#0d597f"},
    {"flatpak", "Flatpak", "flatpak." VESTAK_PACKAGE_DOMAIN,
     "M12 2 21 7v10l-9 5-9-5V7zm0 2.3L5.3 8 12 11.7 18.7 8zM5 9.7v6.1l6 3.4v-6.1zm14 0-6 3.4v6.1l6-3.4z",
     "#4a90d9", "#4a90d9"},
    {"brew", "macOS (Homebrew)", "brew." VESTAK_PACKAGE_DOMAIN,
     "M5 7h11v11a3 3 0 0 1-3 3H8a3 3 0 0 1-3-3zm11 2h2a2.5 2.5 0 0 1 0 5h-2v-1.8h2a.7.7 0 0 0 0-1.4h-2zM7 2.5h1.6v3H7zm3 0h1.6v3H10zm3 0h1.6v3H13z",
     "#e2a843", "#a8700f"},
    {"scoop", "Windows (Scoop)", "scoop." VESTAK_PACKAGE_DOMAIN,
     "M12 2a6 6 0 0 1 6 6H6a6 6 0 0 1 6-6zM6 9.5h12L12 22z", "#f77fb5", "#d9488f"},
    {"nix", "Nix and NixOS", "nix." VESTAK_PACKAGE_DOMAIN,
     "M12 2l2.5 5.5H20l-3.5 4.5L20 17h-5.5L12 22l-2.5-5H4l3.5-5L4 7.5h5.5z", "#7ebae4", "#5277c3"},
}};

#undef VESTAK_PACKAGE_DOMAIN

}  // namespace

// Scans the rows from the top, which is enough for a table of 27 entries. The comparison is byte
// for byte, so "GitHub" or " github" finds nothing although "github" does. The row is shared and
// read-only, and its string views point at literals, so a caller may keep them after the call.
const IconInfo* LookupLinkIcon(std::string_view key) {
  // The loop variable has to stay a reference: its address is returned, and the address of a copy
  // would dangle as soon as the loop moved on.
  for (const IconInfo& row : kLinkIcons) {
    // The first match wins, so a second row with the same key could never be reached.
    if (row.Key == key) return &row;
  }
  // An unknown key is an ordinary outcome and not an error; callers must test for null before they
  // read a field.
  return nullptr;
}

// Works as the icon lookup does, over the package hosts: exact comparison, first match, and a
// pointer into static data that the caller does not own.
const PackageHostInfo* LookupPackageHost(std::string_view host) {
  for (const PackageHostInfo& row : kPackageHosts) {
    if (row.Host == host) return &row;
  }
  // Null also covers an empty host, as no row has one.
  return nullptr;
}

// Compiled once, on first use: compiling them before every command would
// cost each start of the program more than a millisecond, also for the
// commands that never use them.
const socialPatterns& patterns() {
  // A static local is initialised exactly once even when several threads arrive together; the
  // others wait until it is ready. A pattern that RE2 cannot parse does not stop the program here:
  // RE2 logs it and each later match with it simply fails, so a new pattern needs a test that
  // expects a match.
  static const socialPatterns compiled;
  // The reference is to the one shared object. Matching against a const RE2 may be done from
  // several threads at once, so callers need no lock.
  return compiled;
}

}  // namespace vestak::social
