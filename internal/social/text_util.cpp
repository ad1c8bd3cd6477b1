/*
 * Answers two small string questions by handing the real work to the platform and files helpers.
 */
#include "internal/social/text_util.hpp"

#include "internal/files/rooted_files.hpp"
#include "internal/platform/text.hpp"

namespace vestak::social {

bool hasPrefixFold(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && platform::EqualFoldASCII(s.substr(0, prefix.size()), prefix);
}

std::string joinSlash(std::string_view a, std::string_view b) {
  // Without this, an empty first part would turn "x" into "/x".
  if (a.empty()) return files::cleanPath(b);
  if (b.empty()) return files::cleanPath(a);
  return files::cleanPath(std::string(a) + "/" + std::string(b));
}

}  // namespace vestak::social
