/*
 * Carries the user's comments from an old text into a new one in three passes. The first reads the
 * old file and stores user comments under the anchor of their content line; the second copies the
 * rendered text and takes comments out of the maps wherever an anchor recurs; the third walks the
 * old file again to report what is left. Both texts must be anchored by the same rules, because an
 * anchor includes a running count of equal lines in a section.
 */
#include "internal/config/writer_comments.hpp"

#include <map>
#include <set>
#include <tuple>

#include "internal/config/config.hpp"
#include "internal/config/load.hpp"
#include "internal/config/writer.hpp"
#include "internal/platform/text.hpp"

namespace vestak::config {

namespace {

// A final newline yields no extra empty line: "a\n\nb\n" gives "a", "" and "b". A carriage return
// before the newline is dropped, so CRLF and LF files give equal lines.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

bool isComment(std::string_view line) {
  std::string_view t = platform::TrimLeft(line, platform::kBlanks);
  return !t.empty() && t.front() == '#';
}

bool isBlank(std::string_view line) { return platform::TrimLeft(line, platform::kBlanks).empty(); }

// The line split at a trailing comment: a '#' after a blank, outside
// quoted scalars. The comment keeps its leading blanks.
std::pair<std::string, std::string> splitTrailing(std::string_view line) {
  bool single = false, dbl = false;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (dbl) {
      // The escaped character is skipped, so \" does not end the scalar.
      if (c == '\\') i++;
      else if (c == '"') dbl = false;
    } else if (single) {
      if (c == '\'') single = false;  // '' reopens at once
    } else if (c == '"') {
      dbl = true;
    } else if (c == '\'') {
      single = true;
    } else if (c == '#' && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
      // For "license: MIT  # really" this steps back over both blanks and returns "license: MIT"
      // and "  # really".
      size_t at = i;
      while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) at--;
      return {std::string(line.substr(0, at)), std::string(line.substr(at))};
    }
  }
  return {std::string(platform::TrimRight(line, platform::kBlanks)), ""};
}

bool isHeader(std::string_view line) {
  return line.starts_with("# ") && line.find(" by vestak on ") != std::string_view::npos;
}

// Where a line stands: its top-level section, its text without a trailing
// comment, and how often that pair came before it.
using anchor = std::tuple<std::string, std::string, int>;

// Numbers content lines as they pass, so next must be called once for each of them, in file order.
// A second "  - x" in one section gets 1 where the first got 0.
class anchorer {
 public:
  anchor next(std::string_view content) {
    // Indented lines and list items stay in the current section, which tells "  enabled: true"
    // under "a" from the same line under "b".
    if (!content.empty() && content.front() != ' ' && content.front() != '-') {
      size_t colon = content.find(':');
      section_ = std::string(content.substr(0, colon));
    }
    std::string text(content);
    int n = seen_[{section_, text}]++;
    return {section_, text, n};
  }

 private:
  std::string section_;
  std::map<std::pair<std::string, std::string>, int> seen_;
};

// The comment lines and trailing comments the writer itself writes for
// `text`, trimmed.
void writerComments(std::string_view text, std::set<std::string>& out) {
  for (const std::string& line : splitLines(text)) {
    if (isComment(line)) {
      out.insert(std::string(platform::Trim(line, platform::kBlanks)));
    } else {
      auto [content, comment] = splitTrailing(line);
      if (!comment.empty()) out.insert(std::string(platform::Trim(comment, platform::kBlanks)));
    }
  }
}

}  // namespace

commentedConfig KeepUserComments(std::string_view previous, std::string_view rendered) {
  std::set<std::string> own;
  // If `previous` does not parse, these are the only comments known as the writer's.
  writerComments(rendered, own);
  // The writer's comments for the configuration as it stood: those that a
  // repair removed are not the user's.
  if (Result<Config> before = parseAndValidate(previous, "config"); before.ok()) {
    if (Result<std::string> text = RenderConfig(*before, "", "Fitted"); text.ok()) writerComments(*text, own);
    // The examples the writer puts in place of an empty variables list are
    // its own too: they go once the list is declared.
    if (!before->Variables.empty()) {
      before->Variables.clear();
      if (Result<std::string> text = RenderConfig(*before, "", "Fitted"); text.ok()) writerComments(*text, own);
    }
  }
  auto userComment = [&](std::string_view comment) {
    return !own.count(std::string(platform::Trim(comment, platform::kBlanks)));
  };

  std::map<anchor, std::vector<std::string>> before;
  std::map<anchor, std::string> trailing;
  std::vector<std::string> atEnd;
  std::vector<std::string> pending;
  anchorer oldAnchors;
  std::vector<std::string> oldLines = splitLines(previous);
  for (size_t i = 0; i < oldLines.size(); i++) {
    const std::string& line = oldLines[i];
    if (isBlank(line)) continue;
    if (isComment(line)) {
      // The old header may carry another date than the headers in `own`, so it is known by its
      // form, and only on the first line.
      if (i == 0 && isHeader(line)) continue;
      if (userComment(line)) pending.push_back(line);
      continue;
    }
    auto [content, comment] = splitTrailing(line);
    anchor at = oldAnchors.next(content);
    if (!pending.empty()) {
      before[at] = std::move(pending);
      // Moving leaves the vector in an unspecified state, so it is cleared before the next
      // comments go in.
      pending.clear();
    }
    if (!comment.empty() && userComment(comment)) trailing[at] = comment;
  }
  // No content line follows these, so they have no anchor and go to the end of the new text.
  atEnd = std::move(pending);

  commentedConfig out;
  anchorer newAnchors;
  for (const std::string& line : splitLines(rendered)) {
    if (isBlank(line) || isComment(line)) {
      out.text += line + "\n";
      continue;
    }
    auto [content, comment] = splitTrailing(line);
    anchor at = newAnchors.next(content);
    if (auto b = before.find(at); b != before.end()) {
      for (const std::string& c : b->second) out.text += c + "\n";
      // Erasing marks the comments as placed; what remains in the maps is reported below.
      before.erase(b);
    }
    out.text += line;
    // A line holds one trailing comment, so the writer's own wins and the user's is dropped.
    if (auto t = trailing.find(at); t != trailing.end()) {
      if (comment.empty()) out.text += t->second;
      else out.dropped.push_back(t->second);
      trailing.erase(t);
    }
    out.text += "\n";
  }
  for (const std::string& c : atEnd) out.text += c + "\n";

  // What found no line: in the order of the old file.
  std::vector<std::pair<size_t, std::string>> lost;
  // The maps are sorted by anchor, so a fresh anchorer over the same lines recovers the file
  // order.
  anchorer again;
  for (size_t i = 0; i < oldLines.size(); i++) {
    const std::string& line = oldLines[i];
    if (isBlank(line) || isComment(line)) continue;
    anchor at = again.next(splitTrailing(line).first);
    if (auto b = before.find(at); b != before.end()) {
      for (const std::string& c : b->second) lost.push_back({i, c});
    }
    if (auto t = trailing.find(at); t != trailing.end()) lost.push_back({i, std::string(platform::TrimLeft(t->second, platform::kBlanks))});
  }
  for (auto& [i, c] : lost) out.dropped.push_back(std::move(c));
  return out;
}

}  // namespace vestak::config
