#pragma once
// The project's SVG icon made safe to copy into a card: parsed as strict
// XML, stripped of scripts, event handlers, frames, media, foreign content,
// outside references and hover rules, links unwrapped, identifiers given a
// prefix of their own, and sized as the caller asks. Animations of an
// event handler go the way of the handlers.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::social {

/// Inputs above this size are refused.
inline constexpr size_t kMaxInlineSVGBytes = 2097152;
/// Icons whose kept elements nest deeper than this (the root at 1) are
/// refused: with the card's own levels around it, every card stays within
/// what XML parsers accept (libxml2 stops at 256).
inline constexpr size_t kMaxInlineSVGDepth = 128;

/// One nested `svg` element `size` pixels square, without a namespace
/// declaration; the same bytes and size always give the same text.
Result<std::string> SanitizeInlineSVG(std::string_view bytes, int size);

// The pieces, exposed for their tests.

struct svgAttr {
  std::string ns;     ///< namespace name, or the bare prefix when unbound
  std::string local;  ///< local name as written
  std::string value;
};

struct svgNode {
  std::string name;  ///< local name as written; empty for text
  std::vector<svgAttr> attrs;
  std::vector<svgNode> children;
  std::string text;
};

using svgIDSet = std::set<std::string, std::less<>>;

struct parsedSVG {
  svgNode root;
  svgIDSet ids;
};
Result<parsedSVG> parseInlineSVGTree(std::string_view bytes);

std::string resolveSVGViewBox(const std::vector<svgAttr>& rootAttrs);
std::string formatSVGNum(double v);
std::string sanitizeInlineStyleAttr(std::string_view declarations, std::string_view prefix);
std::string sanitizeInlineSVGStyle(std::string_view sheet, std::string_view prefix, const svgIDSet& ids);
std::string namespaceCSSSelectorIDs(std::string_view selector, std::string_view prefix, const svgIDSet& ids);

}  // namespace vestak::social
