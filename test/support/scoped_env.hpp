#pragma once
// Environment variables set for one test and put back afterwards.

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

}  // namespace vestak::testsupport
