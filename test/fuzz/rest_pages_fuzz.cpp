// The Pages site, its environment and the environment's branch policies.
#include "internal/gh/pages.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  {
    fuzz::InputClient client(input);
    (void)gh::ReadPages(client, "octo", "hello", true);
  }
  {
    fuzz::InputClient client(input);
    (void)gh::ReadPagesEnvironment(client, "octo", "hello", "main", true);
  }
  return 0;
}
