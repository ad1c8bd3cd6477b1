// The header of a social preview image: the PNG signature and the IHDR
// chunk with its CRC. A header that decodes names a non-empty image.
#include <cstdlib>

#include "internal/measure/png_header.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  auto header = measure::decodePNGHeader(fuzz::text(data, size));
  if (header.ok() && (header->width == 0 || header->height == 0)) std::abort();
  return 0;
}
