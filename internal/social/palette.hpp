#pragma once
// The colours of the cards: the nine roles of one colour scheme, the dark
// and light pair of a run, the built-in defaults, a colour under
// resolution, and the store of custom-property values per scheme.

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace vestak::social {

/// The nine colour roles of one scheme, each a colour text.
struct Palette {
  std::string Background;
  std::string CardBackground;
  std::string CodeBackground;
  std::string Text;
  std::string Muted;
  std::string MutedBorder;
  std::string Primary;
  std::string PrimaryBackground;
  std::string Heading;

  bool operator==(const Palette&) const = default;
};

/// The dark and light palettes of a run and the scheme `social.theme`
/// names ("dark" unless it is exactly "light").
struct Theme {
  Palette Dark;
  Palette Light;
  std::string Scheme = "dark";

  bool operator==(const Theme&) const = default;
};

/// One role: its field and the custom property it is read from.
struct paletteRole {
  std::string Palette::*field;
  std::string_view property;
};
/// The nine roles in palette order.
const std::array<paletteRole, 9>& paletteRoles();

const Palette& defaultDarkPalette();
const Palette& defaultLightPalette();
/// The default palettes with the scheme "dark".
Theme DefaultTheme();

/// Scheme numbers of the stylesheet reader.
inline constexpr int kSchemeNone = 0;
inline constexpr int kSchemeLight = 1;
inline constexpr int kSchemeDark = 2;
inline constexpr int kSchemeBoth = 3;

/// A colour during resolution: channels 0..255 (unrounded), alpha 0..1.
struct rgbColor {
  double r = 0, g = 0, b = 0, a = 1;
  /// "#rrggbb", each channel rounded (halves away from zero) and clamped;
  /// alpha dropped.
  std::string hex() const;
};
/// A channel rounded to the nearest integer (halves away from zero) and
/// clamped to 0..255.
int clampByte(double v);

/// One custom-property value: the declared text, its priority (0 built-in,
/// 1 to 3 by selector, +10 for !important) and its declaration order.
struct tokenEntry {
  std::string value;
  int priority = 0;
  int order = 0;
};

/// Custom-property values of one scheme by name (letter case kept).
struct tokenStore {
  std::map<std::string, tokenEntry, std::less<>> entries;
  void set(std::string name, std::string value, int priority, int order) {
    entries[std::move(name)] = tokenEntry{std::move(value), priority, order};
  }
  const tokenEntry* find(std::string_view name) const {
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it->second;
  }
};

/// The nine role properties at the defaults of `palette` (priority 0); the
/// light store (scheme 1) lets the card background follow the background.
tokenStore defaultTokenStore(int scheme, const Palette& palette);

}  // namespace vestak::social
