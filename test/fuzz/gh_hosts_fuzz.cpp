// The GitHub CLI's hosts.yml, read as a login looks up its token.
#include <stdlib.h>

#include "internal/gh/credentials.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"GH_TOKEN", "GITHUB_TOKEN", "GH_ENTERPRISE_TOKEN", "GITHUB_ENTERPRISE_TOKEN", "GH_HOST"}) {
    ::unsetenv(name);
  }
  ::setenv("GH_CONFIG_DIR", vestak::fuzz::scratchDir().c_str(), 1);
  // No GitHub CLI to ask for a keyring login: the lookup reads the file only.
  ::setenv("PATH", vestak::fuzz::scratchDir().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  fuzz::writeScratch("hosts.yml", fuzz::text(data, size));
  (void)gh::ReadConfiguredHosts();
  (void)gh::LookupToken("github.com");
  (void)gh::DefaultHost();
  (void)gh::KnownHosts();
  return 0;
}
