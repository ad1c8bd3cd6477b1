// The portable-path rules of wiki files: names that every platform can
// hold, and no two paths that one platform would take for the same file.
#include <utf8proc.h>

#include "internal/platform/casefold.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/wiki/remote.hpp"

namespace vestak::wiki {

namespace {

// Maps one code point to one code point across Unicode, so letters outside ASCII are caught too:
// "con", dotless i, "n$" becomes "CONIN$".
std::string Upper(std::string_view s) {
  std::string out;
  for (char32_t r : platform::DecodeAll(s)) platform::AppendRune(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r))));
  return out;
}

bool ReservedDeviceName(std::string_view element) {
  static const char* const kNames[] = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",     "COM5",   "COM6",    "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",     "LPT7",   "LPT8",    "LPT9",
      "COM\u00b9", "COM\u00b2", "COM\u00b3", "LPT\u00b9", "LPT\u00b2", "LPT\u00b3", "CLOCK$", "CONIN$", "CONOUT$"};
  // Only the part before the first dot counts, as Windows reserves a device name with an extension
  // too: "con.tar.md" gives "CON" and is refused, while "CONSOLE" equals no entry.
  std::string stem = Upper(element.substr(0, element.find('.')));
  for (const char* name : kNames) {
    if (stem == name) return true;
  }
  return false;
}

bool UnsafeElement(std::string_view e) {
  // The limit counts bytes, not characters. The empty case covers "a//b", a leading slash and a
  // trailing one. Windows drops a final dot or space, so "a." would land on "a".
  if (e.empty() || e.size() > kWikiElementLimit || e == "." || e == ".." || e.back() == '.' || e.back() == ' ') {
    return true;
  }
  for (char32_t r : platform::DecodeAll(e)) {
    switch (r) {
      case '\\': case ':': case '<': case '>': case '"': case '|': case '?': case '*': case 0:
        return true;
      default:
        break;
    }
    if (r <= 0x1f || (r >= 0x7f && r <= 0x9f) || platform::IsFormat(r)) return true;
  }
  std::string lower = platform::LowerASCII(e);
  // "git~1" is the short name Windows can give ".git".
  if (lower == ".git" || lower == "git~1" || lower.starts_with(".vestak-wiki-")) return true;
  return ReservedDeviceName(e);
}

Error PathError(const std::string& path, std::string message) {
  return NewWikiReadinessError(wikiReason::kUnsafeFile, path, std::move(message));
}

}  // namespace

std::string wikiFoldKey(std::string_view prefix) {
  std::string out;
  // Composing first gives "e" plus a combining accent the same key as the single accented letter.
  // Folding then picks one member of each case family, so "K" and "k" agree.
  for (char32_t r : platform::DecodeAll(platform::NormalizeNFC(prefix))) platform::AppendRune(out, platform::SimpleFoldOrbitMin(r));
  return out;
}

Error validateWikiSnapshotPath(const std::string& path, WikiPathSet& seen) {
  if (path.empty() || path.size() > kWikiPathLimit || !platform::ValidUTF8(path)) {
    return PathError(path, "wiki file " + platform::Quote(path) + " has an invalid path");
  }
  std::vector<std::string_view> elements = platform::Split(path, '/');
  if (elements.size() > kWikiPathElementsLimit) {
    return PathError(path, "wiki file " + platform::Quote(path) + " exceeds the " +
                               std::to_string(kWikiPathElementsLimit) + "-component path limit");
  }
  // This pass ends before the loop below records anything, so a path refused here leaves `seen` as
  // it was.
  for (std::string_view e : elements) {
    if (UnsafeElement(e)) return PathError(path, "wiki file " + platform::Quote(path) + " has an unsafe or reserved path");
  }
  std::string prefix;
  for (size_t i = 0; i < elements.size(); i++) {
    if (i > 0) prefix += "/";
    prefix += elements[i];
    bool last = i + 1 == elements.size();
    // The slash keeps a directory apart from a file with the same key.
    std::string form = last ? prefix : prefix + "/";
    std::string key = wikiFoldKey(prefix);
    auto it = seen.find(key);
    // After "docs/a.md", "docs/b.md" passes because "docs/" is stored in the same form, but
    // "Docs/c.md" differs and is refused. `last` also refuses an exact repeat of a file, whose
    // form is equal.
    if (it != seen.end() && (it->second != form || last)) {
      return PathError(path, "wiki path " + platform::Quote(path) + " collides with " + platform::Quote(it->second) +
                                 " on another platform");
    }
    seen[key] = form;
  }
  return Error();
}

}  // namespace vestak::wiki
