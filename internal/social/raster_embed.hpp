#pragma once
// Raster pictures inside cards: embedded as Base64 data addresses, never
// referenced from outside.

#include <string>
#include <string_view>

namespace vestak::social {

/// The `image` element of a raster icon `size` pixels square; empty for no
/// bytes or a size of 0 or less.
std::string EmbedRasterIcon(std::string_view bytes, std::string_view declaredType, int size);

/// The media type of a data address: the declared one when it is one of
/// the six raster types, else what the bytes' signature says, else
/// "image/png".
std::string normalizeRasterMIME(std::string_view declaredType, std::string_view bytes);

/// The raster type that the bytes' signature names ("image/png",
/// "image/jpeg", "image/gif", "image/webp"), or empty.
std::string sniffImageType(std::string_view bytes);

/// The standard Base64 text of `bytes` (with padding, no line breaks).
std::string base64Encode(std::string_view bytes);

}  // namespace vestak::social
