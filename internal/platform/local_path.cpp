/*
 * Checks slash paths lexically, without touching the file system. CheckLocalPath applies its rules
 * in a fixed order and returns at the first one broken; NamesGitDirectory compares whole elements.
 */
#include "internal/platform/local_path.hpp"

#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::platform {

namespace {

bool hasControl(std::string_view text, ControlRule rule) {
  if (rule == ControlRule::kAllow) return false;
  if (rule == ControlRule::kRefuseASCII) {
    for (char c : text) {
      // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
      // pass for a control character.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
  }
  return ContainsControl(text);
}

}  // namespace

LocalPathFault CheckLocalPath(std::string_view path, const LocalPathOptions& options) {
  if (path.empty() || path.front() == '/') return LocalPathFault::kEmptyOrAbsolute;
  if (!options.refusedBytes.empty() && path.find_first_of(options.refusedBytes) != std::string_view::npos) {
    return LocalPathFault::kRefusedByte;
  }
  for (std::string_view elem : Split(path, '/')) {
    // A trailing or doubled slash leaves an empty element, so "a/" and "a//b" are refused here.
    if (elem.empty() || elem == "." || elem == "..") return LocalPathFault::kBadElement;
  }
  if (hasControl(path, options.controls)) return LocalPathFault::kControl;
  if (options.requireUTF8 && !ValidUTF8(path)) return LocalPathFault::kInvalidUTF8;
  return LocalPathFault::kNone;
}

bool NamesGitDirectory(std::string_view path) {
  for (std::string_view element : Split(path, '/')) {
    if (EqualFoldASCII(element, ".git")) return true;
  }
  return false;
}

}  // namespace vestak::platform
