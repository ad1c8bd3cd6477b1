#pragma once
// Environment variables, and the umask, set for one test and put back
// afterwards.

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

namespace vestak::testsupport {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  /// Puts back every variable this object changed, as it was first found.
  ~ScopedEnv();

  /// Sets the variable; nullptr unsets it.
  void Set(const char* name, const char* value);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

/// The umask for the life of the value (a fixture member: the whole test),
/// so that the modes of files the binary creates are those of a user with
/// that umask; the binary inherits it.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t saved_;
};

}  // namespace vestak::testsupport
