#pragma once
// What every card renderer shares: the palette normalisation, the colour
// arithmetic, the timing of the glint that sweeps along a card's top edge,
// escaping of drawn text, wrapping by characters and lines, and the short
// form of counts. All pure functions of their arguments.

#include <string>
#include <string_view>
#include <vector>

#include "internal/social/palette.hpp"

namespace vestak::social {

inline constexpr std::string_view kSansStack =
    "'Work Sans', -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif";
inline constexpr std::string_view kMonoStack = "'Fira Code', ui-monospace, SFMono-Regular, Menlo, monospace";
inline constexpr std::string_view kReducedMotion =
    "@media (prefers-reduced-motion: reduce) { * { animation: none !important; } }";
inline constexpr std::string_view kEllipsis = "\u2026";

/// Each role of `palette` that is not blank, as passed; the others from
/// `defaults`.
Palette normalizePalette(const Palette& palette, const Palette& defaults);
/// The outline colour of a card: the muted border moved 12% toward white
/// on a dark card background, else the muted border.
std::string cardBorder(const Palette& palette);
/// `base` blended toward `toward` by `weight` (0..1), as "#rrggbb".
std::string mixHex(std::string_view toward, std::string_view base, double weight);
/// "#111418" on a light fill, "#ffffff" on a dark one (or one that does not
/// parse).
std::string contrastOnFill(std::string_view fill);

struct glint {
  double duration;
  double delay;  ///< never above -0.3
};
/// The glint's cycle and negative start delay for a card, from SHA-256 of
/// its trimmed, lower-cased name.
glint glintTiming(std::string_view name);

/// At most `maxLines` lines of at most `maxChars` code points; a cut text
/// ends with the ellipsis.
std::vector<std::string> WrapText(std::string_view text, int maxChars, int maxLines);
/// Wrapping as WrapText, but counting display cells: a wide character
/// (such as a CJK ideograph or an emoji) counts as two, so that lines of
/// wide text keep to the width that the limit stands for.
std::vector<std::string> wrapTextCells(std::string_view text, int maxCells, int maxLines);
/// The line marked as cut, within `maxChars` code points.
std::string appendEllipsis(std::string_view line, int maxChars);
/// "999", "1,000", "123.5k", "1.2M".
std::string formatCount(long long count);

/// A number with exactly one decimal, correctly rounded (ties to even).
std::string formatOneDecimal(double v);

}  // namespace vestak::social
