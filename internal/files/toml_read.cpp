#include "internal/files/toml_read.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace vestak::files {

namespace {

// The end of the string that starts at `at` (a quote), past its closing
// quote, or the end of the text; multi-line strings included.
size_t skipString(std::string_view s, size_t at) {
  const char q = s[at];
  const bool basic = q == '"';
  if (s.substr(at, 3) == std::string_view(q == '"' ? "\"\"\"" : "'''")) {
    size_t i = at + 3;
    while (i < s.size()) {
      if (basic && s[i] == '\\') {
        i += 2;
        continue;
      }
      if (s.substr(i, 3) == s.substr(at, 3)) {
        i += 3;
        // Up to two quotes may end the content right before the delimiter.
        while (i < s.size() && s[i] == q) ++i;
        return i;
      }
      ++i;
    }
    return s.size();
  }
  size_t i = at + 1;
  while (i < s.size() && s[i] != '\n') {
    if (basic && s[i] == '\\') {
      i += 2;
      continue;
    }
    if (s[i] == q) return i + 1;
    ++i;
  }
  return std::min(i, s.size());
}

}  // namespace

size_t tomlNestingDepth(std::string_view s, size_t stopAt) {
  // An open array or inline table and the depth of its own node.
  struct container {
    bool table;
    size_t depth;
  };
  std::vector<container> open;
  enum class mode { lineStart, header, key, value };
  mode m = mode::lineStart;
  size_t tableDepth = 0;  // the node of the last table header
  size_t parts = 0;       // parts of the key being read
  bool arrayHeader = false;
  size_t valueDepth = 0;  // the node the value being read belongs to
  size_t deepest = 0;
  auto note = [&](size_t d) { deepest = std::max(deepest, d); };
  auto startKey = [&] {
    m = mode::key;
    parts = 1;
  };

  size_t i = 0;
  while (i < s.size() && deepest <= stopAt) {
    const char c = s[i];
    if (c == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '\n') {
      if (open.empty()) m = mode::lineStart;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      if (m == mode::lineStart) startKey();
      i = skipString(s, i);
      continue;
    }
    switch (m) {
      case mode::lineStart:
        if (c == '[') {
          m = mode::header;
          arrayHeader = i + 1 < s.size() && s[i + 1] == '[';
          parts = 1;
          i += arrayHeader ? 2 : 1;
          continue;
        }
        startKey();
        continue;  // the same character again, as part of the key
      case mode::header:
        if (c == '.') ++parts;
        if (c == ']') {
          tableDepth = parts + (arrayHeader ? 1 : 0);
          note(tableDepth);
          m = mode::value;
          if (arrayHeader && i + 1 < s.size() && s[i + 1] == ']') ++i;
        }
        ++i;
        continue;
      case mode::key:
        if (c == '.') ++parts;
        if (c == '=') {
          valueDepth = (open.empty() ? tableDepth : open.back().depth) + parts;
          note(valueDepth);
          m = mode::value;
        }
        if (c == '}' && !open.empty() && open.back().table) {
          open.pop_back();
          m = mode::value;
        }
        ++i;
        continue;
      case mode::value:
        if (c == '[' || c == '{') {
          const size_t depth = !open.empty() && !open.back().table ? open.back().depth + 1 : valueDepth;
          open.push_back({c == '{', depth});
          note(depth + 1);
          if (c == '{') startKey();
        } else if (c == ',' && !open.empty() && open.back().table) {
          startKey();
        } else if ((c == ']' || c == '}') && !open.empty()) {
          open.pop_back();
        }
        ++i;
        continue;
    }
  }
  return deepest;
}

Result<toml::table> readTOMLDocument(std::string_view text) {
  if (tomlNestingDepth(text) > kTOMLDepthLimit) {
    return Error::New("TOML nesting exceeds " + std::to_string(kTOMLDepthLimit) + " levels");
  }
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    return Error::New(std::string(e.description()));
  }
}

}  // namespace vestak::files
