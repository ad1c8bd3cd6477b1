// An ~/.ssh/config as the SSH host-alias translation reads it.
#include "internal/gh/ssh_config.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  // The resolver takes file paths, so the input goes to disk first.
  std::string file = fuzz::writeScratch("ssh_config", fuzz::text(data, size));
  for (const char* host : {"github.com", "gh", "work.example", "*"}) {
    (void)gh::ResolveSSHHostName(host, {file});
  }
  // The host `gh` can be an alias in the config, so a whole address gets translated too.
  Result<gh::RemoteURL> url = gh::ParseRemoteURL("git@gh:octo/hello.git");
  if (url.ok()) (void)gh::TranslateSSHAlias(*url, {file});
  return 0;
}
