// A git remote address (URL or scp form) and an owner/name repository text.
#include "internal/gh/repo_name.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  Result<gh::RemoteURL> url = gh::ParseRemoteURL(input);
  if (url.ok()) (void)gh::RepoFromURL(*url);
  (void)gh::ParseRepoName(input, "github.com");
  (void)gh::NormalizeSCPAddress(input);
  return 0;
}
