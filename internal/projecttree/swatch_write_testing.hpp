#pragma once
// For tests only: one swatch written by its configuration word, turned
// into the mode the way the swatch stage turns an entry's word.

#include <string>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/projecttree/swatch_write.hpp"

namespace vestak::projecttree {

inline Result<stage::SwatchResult> processSwatch(const platform::RootFS& root, std::string_view path,
                                                 std::string_view alteration, std::string_view content,
                                                 stage::ApplyMode mode, const files::publishHooks* hooks = nullptr,
                                                 userBackups* backups = nullptr) {
  Result<swatch::AlterationMode> m = config::SwatchMode({std::string(path), std::string(alteration)});
  if (!m.ok()) return m.error();
  return processSwatch(root, path, *m, content, mode, hooks, backups);
}

}  // namespace vestak::projecttree
