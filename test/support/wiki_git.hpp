#pragma once
// The real git for the confined wiki runner, trusting the stand-in's CA.
// The runner drops every GIT_* variable and all user and system git
// configuration, so the trust is passed in as configuration on git's own
// command line: a `git` first on PATH that runs the real one with
// `-c http.sslCAInfo=CA`.

#include <string>

#include "test/support/tempdir.hpp"

namespace vestak::testsupport {

class TrustingGit {
 public:
  explicit TrustingGit(const std::string& caFile);
  /// The directory holding the wrapper, to put first on PATH.
  const std::string& dir() const { return dir_.path(); }
  /// `dir()`, a colon and this process's PATH.
  std::string Path() const;

 private:
  TempDir dir_;
};

/// Writes an executable shell script `name` into `dir`.
void WriteScript(const std::string& dir, const std::string& name, const std::string& body);

}  // namespace vestak::testsupport
