// The Pages stylesheet the card palettes are read from.
#include "internal/social/stylesheet_scanner.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  (void)social::parseStylesheetTokens(fuzz::text(data, size));
  return 0;
}
