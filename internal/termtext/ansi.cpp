/*
 * Applies terminal attributes to text, removes escape sequences and measures what remains.
 * Rendering expands tabs, builds one start sequence from the style and wraps each non-empty line
 * in it and a reset. Measuring runs the other way: sequences are stripped first and the display
 * width is taken from the plain text, line by line where there are several.
 */
#include "internal/termtext/ansi.hpp"

#include <algorithm>
#include <charconv>

#include "internal/platform/utf8.hpp"

namespace vestak::termtext {

namespace {

// The palette number of a colour text, or -1.
int paletteNumber(std::string_view colour) {
  // Two characters are enough for 0 to 15, so "007" is refused while "07" is read as 7.
  if (colour.empty() || colour.size() > 2) return -1;
  int n = 0;
  auto [ptr, ec] = std::from_chars(colour.data(), colour.data() + colour.size(), n);
  // Parsing stops at the first non-digit, so the end pointer has to be checked too: "1x" would
  // otherwise pass as 1.
  if (ec != std::errc() || ptr != colour.data() + colour.size()) return -1;
  if (n < 0 || n > 15) return -1;
  return n;
}

// Each tab becomes a fixed number of spaces, whatever its column; a width of 0 removes tabs and a
// negative one keeps them.
std::string expandTabs(std::string_view text, int tabWidth) {
  if (tabWidth < 0 || text.find('\t') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\t') {
      out.append(static_cast<size_t>(tabWidth), ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string StartSequence(const Style& style) {
  std::string params;
  auto add = [&](int p) {
    if (!params.empty()) params.push_back(';');
    params += std::to_string(p);
  };
  if (style.bold) add(1);
  if (style.reverse) add(7);
  int n = paletteNumber(style.foreground);
  // Normal colours start at 30 and bright ones at 90: "2" gives 32, and "9" gives 90 + 1 = 91.
  if (n >= 0) add(n < 8 ? 30 + n : 90 + (n - 8));
  if (params.empty()) return std::string();
  return "\x1b[" + params + "m";
}

std::string Style::Render(std::string_view text) const {
  std::string body = expandTabs(text, tabWidth);
  std::string start = StartSequence(*this);
  if (start.empty()) return body;
  std::string out;
  out.reserve(body.size() + 16);
  bool first = true;
  for (std::string_view line : SplitLines(body)) {
    if (!first) out.push_back('\n');
    first = false;
    // Empty lines get no sequences, but their line feeds are kept, so the number of lines does not
    // change.
    if (!line.empty()) {
      out += start;
      out += line;
      out += kReset;
    }
  }
  return out;
}

std::string StripANSI(std::string_view text) {
  if (text.find('\x1b') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '\x1b') {
      out.push_back(c);
      ++i;
      continue;
    }
    // A lone ESC at the end has no partner byte and is dropped.
    if (i + 1 >= text.size()) {
      ++i;
      break;
    }
    char next = text[i + 1];
    if (next == '[') {
      // CSI: parameter and intermediate bytes, then one final byte.
      size_t j = i + 2;
      while (j < text.size()) {
        auto b = static_cast<unsigned char>(text[j]);
        if (b >= 0x40 && b <= 0x7E) {
          ++j;
          break;
        }
        // Stops without consuming the byte, so a line feed inside a broken sequence is kept as
        // text.
        if (b < 0x20 || b > 0x3F) {  // not a parameter or intermediate byte
          break;
        }
        ++j;
      }
      i = j;
    } else if (next == ']') {
      // OSC: up to BEL or ESC backslash.
      size_t j = i + 2;
      // An OSC without a terminator swallows the rest of the text.
      while (j < text.size()) {
        if (text[j] == '\a') {
          ++j;
          break;
        }
        if (text[j] == '\x1b' && j + 1 < text.size() && text[j + 1] == '\\') {
          j += 2;
          break;
        }
        ++j;
      }
      i = j;
    } else {
      i += 2;
    }
  }
  return out;
}

size_t LineWidth(std::string_view line) {
  if (line.find('\x1b') == std::string_view::npos) return platform::DisplayWidth(line);
  return platform::DisplayWidth(StripANSI(line));
}

// Strips before splitting, as a sequence may itself contain a line feed. The lines are views into
// plain, which has to outlive the loop.
size_t Width(std::string_view text) {
  std::string plain = StripANSI(text);
  size_t widest = 0;
  for (std::string_view line : SplitLines(plain)) widest = std::max(widest, platform::DisplayWidth(line));
  return widest;
}

}  // namespace vestak::termtext
