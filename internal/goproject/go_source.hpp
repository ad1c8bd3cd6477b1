#pragma once
// A recogniser of whole Go source files: the package clause, the import
// declarations and every top-level declaration with its body, bracket by
// bracket. It reads what release discovery needs (package name, a cgo
// import, the `main` functions and their shape) and refuses text that is
// not Go. Nesting is followed with an explicit stack, so no input, however
// deep, can exhaust the call stack.

#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::goproject {

/// What one file declares.
struct GoFileFacts {
  /// The name of the package clause.
  std::string pkg;
  /// Top-level functions named main without receiver.
  int mains = 0;
  /// An import of the pseudo-package "C".
  bool cgo = false;
  /// A `main` with type parameters, parameters or results.
  bool invalidMain = false;
};

/// Parses complete Go source. A syntax error reads "LINE:COLUMN: message".
Result<GoFileFacts> parseGoSource(std::string_view src);

}  // namespace vestak::goproject
