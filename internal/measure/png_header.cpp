/*
 * Reads the dimensions of a PNG from its first 33 bytes. decodePNGHeader checks length, signature,
 * chunk head and checksum in that order before it trusts the width and height, using bigEndian for
 * the numbers and pngCRC for the checksum.
 */
#include "internal/measure/png_header.hpp"

#include <array>

namespace vestak::measure {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";

// Needs four bytes from `at`. The cast to unsigned char keeps bytes above 0x7F from being
// sign-extended.
uint32_t bigEndian(std::string_view b, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

}  // namespace

uint32_t pngCRC(std::string_view bytes) {
  // Built once, on the first call: entry n is byte n after eight shift steps, so the loop below
  // takes a byte at a time.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

Result<pngHeader> decodePNGHeader(std::string_view bytes) {
  // Signature, then IHDR: length 13, type, 13 bytes of data, CRC.
  constexpr size_t kNeeded = 8 + 4 + 4 + 13 + 4;
  if (bytes.size() < kNeeded) return Error::New("png: truncated header");
  if (bytes.substr(0, 8) != kSignature) return Error::New("png: not a PNG file");
  if (bigEndian(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return Error::New("png: invalid IHDR chunk");
  // The checksum covers type and data, 17 bytes from offset 12, but not the length field.
  if (pngCRC(bytes.substr(12, 4 + 13)) != bigEndian(bytes, 29)) return Error::New("png: invalid checksum");
  pngHeader h{bigEndian(bytes, 16), bigEndian(bytes, 20)};
  if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu) {
    return Error::New("png: invalid dimensions");
  }
  return h;
}

}  // namespace vestak::measure
