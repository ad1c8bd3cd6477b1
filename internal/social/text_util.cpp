#include "internal/social/text_util.hpp"

#include "internal/files/rooted_files.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::social {

namespace {

// The byte length of the white space run at the start of `s`.
size_t leadingSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto r = platform::DecodeRune(s.substr(i));
    if (!r.valid || !platform::IsSpace(r.rune)) break;
    i += r.size;
  }
  return i;
}

}  // namespace

std::string trimSpace(std::string_view s) {
  s.remove_prefix(leadingSpace(s));
  // Walk forward remembering where the last non-space rune ended.
  size_t end = 0, i = 0;
  while (i < s.size()) {
    auto r = platform::DecodeRune(s.substr(i));
    size_t n = r.size == 0 ? 1 : r.size;
    i += n;
    if (!(r.valid && platform::IsSpace(r.rune))) end = i;
  }
  return std::string(s.substr(0, end));
}

std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool hasPrefixFold(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalFold(s.substr(0, prefix.size()), prefix);
}

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> splitFields(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  size_t i = 0;
  while (i < s.size()) {
    auto r = platform::DecodeRune(s.substr(i));
    size_t n = r.size == 0 ? 1 : r.size;
    if (r.valid && platform::IsSpace(r.rune)) {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.append(s.substr(i, n));
    }
    i += n;
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::string joinSlash(std::string_view a, std::string_view b) {
  if (a.empty()) return files::cleanPath(b);
  if (b.empty()) return files::cleanPath(a);
  return files::cleanPath(std::string(a) + "/" + std::string(b));
}

}  // namespace vestak::social
