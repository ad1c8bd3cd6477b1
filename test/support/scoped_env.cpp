/*
 * Changes environment variables of this process and restores them on destruction.
 */
#include "test/support/scoped_env.hpp"

#include <stdlib.h>

namespace vestak::testsupport {

void ScopedEnv::Set(const char* name, const char* value) {
  // Only the first change saves the old value; a second Set would otherwise save the test's own.
  // nullopt records a variable that was unset.
  if (!saved_.count(name)) {
    const char* old = ::getenv(name);
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  for (auto& [name, old] : saved_) {
    if (old) {
      ::setenv(name.c_str(), old->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

}  // namespace vestak::testsupport
