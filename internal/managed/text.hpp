#pragma once
// Small text helpers of the managed renderers.

#include <string>
#include <string_view>

namespace vestak::managed {

/// How often `what` occurs in `text` without overlapping.
inline size_t countOf(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

/// `text` with every `from` replaced by `to` (replacements are not rescanned).
inline std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

/// `text` without the white space at its ends.
inline std::string_view trimSpace(std::string_view text) {
  size_t b = text.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t\r\n\v\f") - b + 1);
}

/// The directory part of a slash path ("" when it has none).
inline std::string dirPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash));
}

}  // namespace vestak::managed
