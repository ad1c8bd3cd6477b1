/*
 * Turns the bytes of a raster picture into one SVG image element that carries them inline as
 * Base64. EmbedRasterIcon is the entry point: it rejects empty input, then asks
 * normalizeRasterMIME for the media type and base64Encode for the payload. A declared type from
 * the accepted list wins over the signature, so the bytes are sniffed only when the declaration is
 * not usable.
 */
#include "internal/social/raster_embed.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include "internal/platform/text.hpp"

namespace vestak::social {

namespace {

// Compares exactly, so the caller has to trim and lower-case the type first.
bool acceptedRaster(const std::string& type) {
  for (const char* t : {"image/gif", "image/jpg", "image/png", "image/avif", "image/jpeg", "image/webp"}) {
    if (type == t) return true;
  }
  return false;
}

// The image types the content-sniffing rules recognise by signature (the
// others of the standard's image table, icons and bitmaps, are not
// accepted here and fall through to the default).
}  // namespace

std::string sniffImageType(std::string_view b) {
  using namespace std::string_view_literals;
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return "image/gif";
  if (b.starts_with("\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (b.starts_with("\xff\xd8\xff"sv)) return "image/jpeg";
  // A RIFF file holds a four-byte length at offset 4, which is skipped. The size test comes first
  // because substr throws when its offset lies past the end.
  if (b.size() >= 14 && b.starts_with("RIFF") && b.substr(8, 6) == "WEBPVP") return "image/webp";
  return "";
}

std::string base64Encode(std::string_view bytes) {
  // EVP_EncodeBlock also writes a closing NUL, hence the extra byte. Four input bytes reserve 4 *
  // 2 + 1 = 9 characters; the call returns 8, and the resize drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::string normalizeRasterMIME(std::string_view declaredType, std::string_view bytes) {
  std::string declared = platform::LowerASCII(platform::TrimUnicodeSpace(declaredType));
  if (acceptedRaster(declared)) return declared == "image/jpg" ? "image/jpeg" : declared;
  std::string sniffed = sniffImageType(bytes);
  if (!sniffed.empty()) return sniffed;
  return "image/png";
}

std::string EmbedRasterIcon(std::string_view bytes, std::string_view declaredType, int size) {
  if (bytes.empty() || size <= 0) return "";
  return fmt::format(R"~(<image href="data:{};base64,{}" width="{}" height="{}" preserveAspectRatio="xMidYMid meet"/>)~",
                     normalizeRasterMIME(declaredType, bytes), base64Encode(bytes), size, size);
}

}  // namespace vestak::social
