#pragma once
// A small terminal styling layer: turns a text and a set of attributes
// into text with ANSI SGR escape sequences, measures display width with
// escape sequences counting zero, and strips escape sequences.

#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/text.hpp"

namespace vestak::termtext {

/// Keeps tab characters as they are (Style::tabWidth).
inline constexpr int kKeepTabs = -1;

/// Attributes applied to a text.
struct Style {
  bool bold = false;
  bool reverse = false;
  /// A basic palette number as text: "0".."7" (normal) or "8".."15"
  /// (bright). Empty or anything else: no foreground colour.
  std::string foreground;
  /// Tabs become this many spaces; kKeepTabs keeps them.
  int tabWidth = 4;

  Style& Bold(bool on = true) { bold = on; return *this; }
  Style& Reverse(bool on = true) { reverse = on; return *this; }
  Style& Foreground(std::string_view colour) { foreground = std::string(colour); return *this; }
  Style& TabWidth(int width) { tabWidth = width; return *this; }

  /// The text with the attributes applied. Each line is styled on its own
  /// (the sequence is reset before every line feed), so a line never
  /// leaks its style into the next. Without attributes only tabs change.
  std::string Render(std::string_view text) const;
};

/// The SGR sequence that switches the attributes on ("" for none).
std::string StartSequence(const Style& style);
/// The sequence that resets every attribute.
inline constexpr std::string_view kReset = "\x1b[0m";

/// The text without ANSI escape sequences (CSI, OSC and two-character
/// escapes).
std::string StripANSI(std::string_view text);
/// Display width in terminal cells with escape sequences counting zero
/// and wide characters two cells; for several lines, the widest line.
size_t Width(std::string_view text);
/// Display width of one line of text (line feeds are not treated apart).
size_t LineWidth(std::string_view line);

/// The lines of a text, split at line feeds (which are dropped): the empty
/// text is one empty line, and a final line feed ends in an empty line.
inline std::vector<std::string_view> SplitLines(std::string_view text) { return platform::Split(text, '\n'); }

}  // namespace vestak::termtext
