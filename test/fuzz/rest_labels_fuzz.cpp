// Label pages, followed by their next links.
#include "internal/gh/labels.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  fuzz::InputClient client(fuzz::text(data, size));
  (void)gh::ReadLabels(client, "octo", "hello");
  return 0;
}
