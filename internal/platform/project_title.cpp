#include "internal/platform/project_title.hpp"

#include <utf8proc.h>

#include <vector>

#include "internal/platform/utf8.hpp"

namespace vestak::platform {

namespace {

// The text without Unicode white space at either end; invalid bytes count
// as text.
std::string trimSpace(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    DecodedRune r = DecodeRune(s.substr(begin));
    if (!r.valid || !IsSpace(r.rune)) break;
    begin += r.size;
  }
  s.remove_prefix(begin);
  size_t end = 0, i = 0;
  while (i < s.size()) {
    DecodedRune r = DecodeRune(s.substr(i));
    i += r.size == 0 ? 1 : r.size;
    if (!(r.valid && IsSpace(r.rune))) end = i;
  }
  return std::string(s.substr(0, end));
}

}  // namespace

std::string ProjectTitle(std::string_view name) {
  std::string text = trimSpace(name);
  size_t slash = text.find('/');
  if (slash != std::string::npos) text = trimSpace(std::string_view(text).substr(slash + 1));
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
