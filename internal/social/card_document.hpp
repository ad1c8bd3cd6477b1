#pragma once
// The pieces every card document is built from (root element, clip path,
// glint gradient and sweep, text rules, border) and the fitting of a drawn
// line into the width it has.

#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/social/palette.hpp"

namespace vestak::social {

/// The dark and the light document of one card.
struct cardPair {
  std::string dark;
  std::string light;
};

/// The root element with the namespace, size, view box, role and label,
/// then the title element. Both texts are escaped here.
std::string svgOpen(int width, int height, std::string_view label, std::string_view title);
/// A clip path holding one rounded rectangle (numbers as written).
std::string clipRect(std::string_view id, std::string_view x, std::string_view y, std::string_view w,
                     std::string_view h, int rx);
/// The horizontal glint gradient: one colour fading in to `peak` and out.
std::string glintGradient(std::string_view id, std::string_view color, std::string_view peak);
/// "@keyframes NAME{...}" sweeping from -fromPx to toPx over 14% of a cycle.
std::string sweepKeyframes(std::string_view name, int fromPx, int toPx);
/// ".CLASS{opacity:0;animation:KEYFRAMES D s ease-in-out -d s infinite}"
/// timed by the glint of `glintName`.
std::string glintRule(std::string_view cls, std::string_view keyframes, std::string_view glintName);
/// ".CLASS{font-family:...;font-size:...;font-weight:...;fill:...}" with an
/// optional extra declaration (such as letter spacing).
std::string textRule(std::string_view cls, std::string_view stack, std::string_view size, int weight,
                     std::string_view fill, std::string_view extra = "");
/// The outline rectangle of a card.
std::string borderRect(int width, int height, int rx, std::string_view stroke);

/// A number with exactly two decimals.
std::string formatTwoDecimals(double v);

/// The left half of a call-to-action banner: the heading at (32, 44) and
/// the line of text at (32, 72), in their classes.
std::string ctaTexts(std::string_view titleClass, std::string_view title, std::string_view subClass,
                     std::string_view subtitle);
/// The pill button of a call-to-action banner at (612, 32), 196 x 44: the
/// card background under an accent tint, a 24-unit icon and the label,
/// centred together on x 710 but never starting left of x 626.
std::string ctaButton(std::string_view cardBackground, std::string_view accent, std::string_view iconPath,
                      std::string_view label, std::string_view labelClass);

/// How wide a line of text is expected to draw, in pixels, at `fontPx`
/// (bold or not): generous per character, wide characters twice as wide,
/// so that a line estimated to fit does fit in the common fonts.
double estimateTextWidth(std::string_view text, double fontPx, bool bold);
/// Attributes that keep a line within `maxWidth` pixels: empty when it is
/// expected to fit, else a smaller font size for it.
std::string fitTextAttrs(std::string_view text, double fontPx, bool bold, double maxWidth);
/// The line, cut with the ellipsis where even half its size would not fit
/// it into `maxWidth`.
std::string fitLine(std::string_view text, double fontPx, bool bold, double maxWidth);

}  // namespace vestak::social
