/*
 * Cleans and splits slash paths as text alone, so links are not followed and ".." simply removes
 * the element before it.
 */
#include "internal/platform/paths.hpp"

#include <vector>

namespace vestak::platform {

std::string CleanSlashPath(std::string_view p) {
  if (p.empty()) return ".";
  bool rooted = p.front() == '/';
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= p.size()) {
    size_t slash = p.find('/', i);
    if (slash == std::string_view::npos) slash = p.size();
    std::string_view elem = p.substr(i, slash - i);
    i = slash + 1;
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      // A ".." that cannot remove a name is kept in a relative path and dropped at the root:
      // "a/b/../../.." gives ".." and "/a/../.." gives "/".
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(elem);
      }
      continue;
    }
    out.push_back(elem);
  }
  std::string joined = rooted ? "/" : "";
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) joined += '/';
    joined += out[k];
  }
  // Reached when a relative path cancels out, as "a/.." does.
  if (joined.empty()) return ".";
  return joined;
}

std::string BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace vestak::platform
