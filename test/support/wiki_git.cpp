/*
 * Writes a shell script named git that runs the real git with an extra CA option, and builds a
 * PATH on which it is found first.
 */
#include "test/support/wiki_git.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "internal/platform/process.hpp"

namespace vestak::testsupport {

void WriteScript(const std::string& dir, const std::string& name, const std::string& body) {
  std::string path = dir + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
}

TrustingGit::TrustingGit(const std::string& caFile) {
  auto real = platform::LookPath("git");
  std::string git = real.ok() ? *real : "/usr/bin/git";
  // The resolved path matters: a bare "git" would find this wrapper again when its directory leads
  // PATH.
  WriteScript(dir_.path(), "git", "exec '" + git + "' -c http.sslCAInfo='" + caFile + "' \"$@\"\n");
}

std::string TrustingGit::Path() const {
  const char* p = std::getenv("PATH");
  return dir_.path() + ":" + (p ? p : "/usr/bin:/bin");
}

}  // namespace vestak::testsupport
