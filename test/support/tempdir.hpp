#pragma once
// A scoped temporary directory for tests, removed with everything in it.

#include <string>

namespace vestak::testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + rel
  std::string Join(const std::string& rel) const;
  /// Writes a file below the directory, creating parent directories.
  void WriteFile(const std::string& rel, const std::string& content) const;
  /// Reads a file below the directory ("" when missing).
  std::string ReadFile(const std::string& rel) const;
  bool Exists(const std::string& rel) const;

 private:
  std::string path_;
};

}  // namespace vestak::testsupport
