/*
 * Turns a project directory into the list of directories to search: absoluteDir cleans the path,
 * resolveParent replaces the links above its last name, and dirsUpward climbs from the result to
 * "/".
 */
#include "internal/inspect/policy_dirs.hpp"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::inspect {

Result<std::string> absoluteDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
  if (ec) return Error::New("making " + platform::Quote(dir) + " absolute: " + ec.message());
  std::string out = abs.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string parentOf(const std::string& abs) {
  size_t slash = abs.rfind('/');
  // In "/work" the slash is at index 0, and cutting there would give an empty string instead of
  // the root.
  if (slash == std::string::npos || slash == 0) return "/";
  return abs.substr(0, slash);
}

std::string joinDir(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

Result<std::string> resolveParent(const std::string& abs) {
  if (abs == "/") return abs;
  char buf[PATH_MAX];
  if (!::realpath(parentOf(abs).c_str(), buf)) {
    return Error::Make<platform::PathError>("realpath", parentOf(abs), errno);
  }
  // The last name goes back unresolved: with /up linked to /real, "/up/project" becomes
  // "/real/project".
  return joinDir(buf, abs.substr(abs.rfind('/') + 1));
}

std::vector<std::string> dirsUpward(const std::string& root) {
  std::vector<std::string> dirs{root};
  while (dirs.back() != "/") dirs.push_back(parentOf(dirs.back()));
  return dirs;
}

}  // namespace vestak::inspect
