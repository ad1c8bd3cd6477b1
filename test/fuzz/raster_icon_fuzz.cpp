// A raster icon's bytes: the media type from its signature, and the
// embedded image element. The first line is the declared type.
#include "internal/social/raster_embed.hpp"
#include "test/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestak;
  std::string_view input = fuzz::text(data, size);
  size_t nl = input.find('\n');
  std::string_view declared = nl == std::string_view::npos ? std::string_view() : input.substr(0, nl);
  std::string_view bytes = nl == std::string_view::npos ? input : input.substr(nl + 1);
  (void)social::normalizeRasterMIME(declared, bytes);
  (void)social::EmbedRasterIcon(bytes, declared, 48);
  return 0;
}
