/*
 * Builds the marker line for a path and leaves the comparison, including the required line end, to
 * HasOwnershipMarker.
 */
#include "internal/stage/marker.hpp"

#include "internal/stage/owned_file.hpp"

namespace vestak::stage {

std::string managedMarker(std::string_view path) {
  return std::string(stage::kOwnershipMarkerPrefix) + std::string(path);
}

bool hasManagedMarker(std::string_view content, std::string_view path) {
  return stage::HasOwnershipMarker(content, managedMarker(path));
}

}  // namespace vestak::stage
