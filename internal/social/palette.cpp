/*
 * Supplies the built-in colours and the table tying each palette field to its custom property,
 * which together seed the token store of a scheme. It also turns computed channels into hex text.
 */
#include "internal/social/palette.hpp"

#include <cmath>

#include <fmt/format.h>

namespace vestak::social {

// Member pointers let a loop read any role from any palette, as defaultTokenStore does.
const std::array<paletteRole, 9>& paletteRoles() {
  static const std::array<paletteRole, 9> roles = {{
      {&Palette::Background, "--mu-background-color"},
      {&Palette::CardBackground, "--mu-card-background-color"},
      {&Palette::CodeBackground, "--mu-code-background-color"},
      {&Palette::Text, "--mu-color"},
      {&Palette::Muted, "--mu-muted-color"},
      {&Palette::MutedBorder, "--mu-muted-border-color"},
      {&Palette::Primary, "--mu-primary"},
      {&Palette::PrimaryBackground, "--mu-primary-background"},
      {&Palette::Heading, "--mu-h1-color"},
  }};
  return roles;
}

const Palette& defaultDarkPalette() {
  // Values are matched to fields by position, so they must follow the declaration order of
  // Palette.
  static const Palette p{"#13171f", "#181c25", "#1a1f28", "#c2c7d0", "#7b8495",
                         "#202632", "#01aaff", "#0172ad", "#f0f1f3"};
  return p;
}

const Palette& defaultLightPalette() {
  static const Palette p{"#ffffff", "#ffffff", "#f3f5f7", "#373c44", "#646b79",
                         "#e7eaf0", "#0172ad", "#0172ad", "#2d3138"};
  return p;
}

Theme DefaultTheme() { return Theme{defaultDarkPalette(), defaultLightPalette(), "dark"}; }

int clampByte(double v) {
  double r = std::round(v);
  // NaN fails every comparison, so the negated test catches it. Both range checks precede the
  // cast, because converting an out-of-range double to int is undefined.
  if (!(r >= 0)) return 0;  // also NaN
  if (r > 255) return 255;
  return static_cast<int>(r);
}

std::string rgbColor::hex() const { return fmt::format("#{:02x}{:02x}{:02x}", clampByte(r), clampByte(g), clampByte(b)); }

tokenStore defaultTokenStore(int scheme, const Palette& palette) {
  tokenStore store;
  for (const paletteRole& role : paletteRoles()) store.set(std::string(role.property), palette.*role.field, 0, 0);
  // Must follow the loop, since set replaces the entry. As a reference, the card background
  // follows whatever background is declared later.
  if (scheme == kSchemeLight) store.set("--mu-card-background-color", "var(--mu-background-color)", 0, 0);
  return store;
}

}  // namespace vestak::social
