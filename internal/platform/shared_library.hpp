#pragma once
// The pieces every library opened on first use shares: looking up one of
// its functions, and stopping as the dynamic loader would when a library
// the installation must have cannot be opened.

#include <dlfcn.h>

namespace vestak::platform {

/// Sets `out` to the function `name` of the opened library `lib`; false
/// when the library has none of that name.
template <typename F>
bool ResolveSymbol(void* lib, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(lib, name));
  return out != nullptr;
}

/// Writes "vestak: error while loading shared libraries: <why>" to the
/// standard error and ends the program with status 127, as the dynamic
/// loader does for a library missing at start.
[[noreturn]] void ExitLibraryUnavailable(const char* why);

}  // namespace vestak::platform
