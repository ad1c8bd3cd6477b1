// Actions variable pages.
#include "internal/gh/variables.hpp"
#include "test/fuzz/fuzz_support.hpp"

// The read's result is dropped: an error is as good an outcome as a list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  fuzz::InputClient client(fuzz::text(data, size));
  (void)gh::ReadVariables(client, "octo", "hello");
  return 0;
}
