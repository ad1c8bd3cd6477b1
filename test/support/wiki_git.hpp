#pragma once
// The real git for the confined wiki runner, trusting the stand-in's CA.
// The runner drops every GIT_* variable and all user and system git
// configuration and passes on only the run's SSL_CERT_FILE and
// SSL_CERT_DIR; this wrapper adds the stand-in's CA on git's own command
// line as well: a `git` first on PATH that runs the real one with
// `-c http.sslCAInfo=CA`. New tests set SSL_CERT_FILE instead.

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
