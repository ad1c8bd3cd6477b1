#pragma once
// The files package's pass to the writing steps of the rooted handles.
// Only internal/files includes this header (scripts/check-boundaries
// refuses it anywhere else): every other package writes through the steps
// this package offers, and the compiler refuses a writing step called
// without the pass.

#include "internal/platform/rootfs.hpp"

namespace vestak::files::detail {

class writeAccess {
 public:
  static platform::WriteKey key() { return platform::WriteKey(); }
};

/// The pass for one writing step.
inline platform::WriteKey writeKey() { return writeAccess::key(); }

}  // namespace vestak::files::detail
