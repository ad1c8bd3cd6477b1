// The module line of a go.mod, and a directory name made a binary name.
#include "internal/goproject/discover.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  (void)goproject::modulePath(input);
  (void)goproject::binaryName(input);
  return 0;
}
