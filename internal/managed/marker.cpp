/*
 * Builds the first line that marks a file as owned and recognises it in existing content.
 */
#include "internal/managed/marker.hpp"

namespace vestak::managed {

std::string managedMarker(std::string_view path) { return "# Managed by Vestak: " + std::string(path); }

bool hasManagedMarker(std::string_view content, std::string_view path) {
  const std::string marker = managedMarker(path);
  if (content.size() < marker.size() || content.substr(0, marker.size()) != marker) return false;
  std::string_view rest = content.substr(marker.size());
  // Without a line ending right after it, a marker for a longer path sharing this prefix would
  // match.
  return rest.substr(0, 1) == "\n" || rest.substr(0, 2) == "\r\n";
}

}  // namespace vestak::managed
