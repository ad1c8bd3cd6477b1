/*
 * Checks the media type choice and the finished image element against literal values. The type
 * cases run from usable declarations, through signatures, to the PNG default for bytes that match
 * none.
 */
#include <gtest/gtest.h>

#include "internal/social/raster_embed.hpp"

namespace vestak::social {
namespace {

// The explicit length of 16 keeps the NUL bytes; construction from the bare literal would stop
// after the first eight.
const std::string kPNG("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

TEST(RasterEmbedTest, MediaTypeFromTheDeclarationOrTheSignature) {
  struct Case {
    const char* declared;
    std::string bytes;
    const char* want;
  };
  const Case cases[] = {
      {"  IMAGE/JPG ", "anything", "image/jpeg"},
      {"image/webp", kPNG, "image/webp"},
      {"", "GIF89a....", "image/gif"},
      {"", "GIF87a....", "image/gif"},
      {"image/svg+xml", kPNG, "image/png"},
      {"", std::string("\xff\xd8\xff\xe0", 4), "image/jpeg"},
      {"", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {"", "BM....", "image/png"},
      {"text/html", "<html>", "image/png"},
      {"", std::string("\0\0\1\0", 4), "image/png"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeRasterMIME(c.declared, c.bytes), c.want) << c.declared;
}

TEST(RasterEmbedTest, EmbedsTheBytesAsOneImageElement) {
  EXPECT_EQ(EmbedRasterIcon("", "image/png", 72), "");
  EXPECT_EQ(EmbedRasterIcon(kPNG, "image/png", 0), "");
  EXPECT_EQ(EmbedRasterIcon(kPNG, "image/png", -3), "");
  // Four bytes leave one over after the first group of three, so the text ends in two padding
  // signs.
  EXPECT_EQ(EmbedRasterIcon("abcd", "image/png", 72),
            "<image href=\"data:image/png;base64,YWJjZA==\" width=\"72\" height=\"72\" "
            "preserveAspectRatio=\"xMidYMid meet\"/>");
  // These two bytes produce both a plus and a slash, which tells the standard alphabet from the
  // URL-safe one.
  EXPECT_EQ(base64Encode(std::string("\xfb\xff", 2)), "+/8=");
}

}  // namespace
}  // namespace vestak::social
