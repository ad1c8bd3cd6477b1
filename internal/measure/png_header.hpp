#pragma once
// The header of a PNG image: its signature and its first chunk, IHDR,
// whose CRC must match. The pixels are never decoded.

#include <cstdint>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::measure {

struct pngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
};

/// The width and height of the PNG whose first bytes are `bytes`.
Result<pngHeader> decodePNGHeader(std::string_view bytes);

/// The CRC-32 of PNG chunks (ISO 3309, as zlib computes it).
uint32_t pngCRC(std::string_view bytes);

}  // namespace vestak::measure
