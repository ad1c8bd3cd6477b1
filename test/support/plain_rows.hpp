#pragma once
// Reading the plain report of `alter` and `baste` in tests.

#include <sstream>
#include <string>

namespace vestak::testsupport {

/// The plain row of a path: "<category>: <path>[ (<reason>)]" with the
/// padding after the colon dropped; "" when the report has none.
inline std::string PlainRowOf(const std::string& out, const std::string& path) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t start = line.find_first_not_of(' ', colon + 1);
    if (start == std::string::npos) continue;
    std::string rest = line.substr(start);
    if (rest == path || rest.rfind(path + " (", 0) == 0) return line.substr(0, colon) + ": " + rest;
  }
  return "";
}

}  // namespace vestak::testsupport
