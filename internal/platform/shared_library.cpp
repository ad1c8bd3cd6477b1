/*
 * Reports a missing library on standard error, then leaves through _exit, which runs no exit
 * handlers.
 */
#include "internal/platform/shared_library.hpp"

#include <unistd.h>

#include <cstdio>

namespace vestak::platform {

void ExitLibraryUnavailable(const char* why) {
  std::fprintf(stderr, "vestak: error while loading shared libraries: %s\n", why);
  std::fflush(stderr);
  ::_exit(127);
}

}  // namespace vestak::platform
