#pragma once
// Small text helpers of the managed renderers.

#include <string>
#include <string_view>

namespace vestak::managed {

/// The directory part of a slash path ("" when it has none).
inline std::string dirPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash));
}

}  // namespace vestak::managed
