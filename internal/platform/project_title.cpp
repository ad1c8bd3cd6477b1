/*
 * Turns a repository name into a display title: drops the owner, splits the rest at dashes and
 * capitalizes each part, unless a short part makes it keep the name as it is.
 */
#include "internal/platform/project_title.hpp"

#include <vector>

#include <utf8proc.h>

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::platform {

std::string ProjectTitle(std::string_view name) {
  std::string text = std::string(TrimUnicodeSpace(name));
  size_t slash = text.find('/');
  // Only the first slash separates the owner, so "o/a/b-c" leaves "a/b-c".
  if (slash != std::string::npos) text = std::string(TrimUnicodeSpace(std::string_view(text).substr(slash + 1)));
  if (text.empty()) return "";
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t dash = text.find('-', start);
    parts.push_back(text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  for (const std::string& p : parts) {
    // Empty parts count as 0 runes, so "a--b", "-lead" and "trail-" are returned unchanged. Past
    // this loop every part has at least three runes.
    if (RuneCount(p) <= 2) return text;
  }
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out.push_back(' ');
    auto first = DecodeRune(p);
    char32_t upper = first.valid ? static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(first.rune)))
                                 : first.rune;
    if (first.valid) {
      AppendRune(out, upper);
      out.append(p.substr(first.size));
    } else {
      out.append(p);
    }
  }
  return out;
}

}  // namespace vestak::platform
