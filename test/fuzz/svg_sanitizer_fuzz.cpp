// The project's SVG icon made safe for a card.
#include "internal/social/svg_sanitizer.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  (void)social::SanitizeInlineSVG(fuzz::text(data, size), 64);
  return 0;
}
