// The repository answers: the settings read with its Actions workflow
// permissions, the metadata read and the Pages repository read.
#include "internal/gh/pages.hpp"
#include "internal/gh/repo_settings.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  {
    fuzz::InputClient client(input);
    (void)gh::ReadRepoSettings(client, "octo", "hello");
  }
  {
    fuzz::InputClient client(input);
    (void)gh::ReadRepoMetadata(client, "octo", "hello");
  }
  {
    fuzz::InputClient client(input);
    (void)gh::ReadPagesRepository(client, "octo", "hello");
  }
  return 0;
}
