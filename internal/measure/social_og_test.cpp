/*
 * Tests CheckSocialOG against real files in a temporary root. The helpers build complete PNG
 * images byte by byte, with a chosen size in pixels and, if wanted, in bytes, so that both limits
 * can be hit exactly. The external pngcheck program judges some of these files as well, which
 * matters because chunk takes its checksums from the same pngCRC that the code under test uses.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/measure/health.hpp"
#include "internal/measure/png_header.hpp"
#include "test/support/process_helpers.hpp"

namespace vestak::measure {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts the data alone, while the checksum covers type and data.
std::string chunk(const std::string& type, const std::string& data) {
  return be32(static_cast<uint32_t>(data.size())) + type + data + be32(pngCRC(type + data));
}

// A complete grey image of the given size (stored, uncompressed deflate
// blocks), padded with a text chunk to exactly `total` bytes when given.
std::string makePNG(uint32_t width, uint32_t height, size_t total = 0) {
  std::string raw;
  // Each row starts with a zero byte, the PNG filter type for none. The grey value is the row
  // number, wrapping after 255.
  for (uint32_t y = 0; y < height; ++y) raw += std::string(1, '\0') + std::string(width, static_cast<char>(y));
  std::string z = "\x78\x01";
  // A stored block holds at most 65535 bytes, since its length has 16 bits. An image of 1200x630
  // has 1201 * 630 = 756630 raw bytes and takes 12 blocks.
  for (size_t at = 0; at < raw.size() || raw.empty(); at += 65535) {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    // The flag byte is 1 on the last block only; the length and then its complement follow, low
    // byte first.
    z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(at, n);
    if (raw.empty()) break;
  }
  // The Adler-32 checksum that ends a zlib stream, taken over the raw bytes and not the blocks.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  z += be32((b << 16) | a);
  // The explicit length keeps the zero bytes, which would otherwise end the literal early.
  std::string ihdr = be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5);
  std::string head = "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", z);
  std::string end = chunk("IEND", "");
  if (total) {
    // Takes off the new chunk's own 12 bytes of length, type and checksum and the 8 of its
    // keyword. `total` must leave room for all of this, or the unsigned subtraction wraps; 1048575
    // at 1200x630 leaves 291802 bytes of padding.
    size_t pad = total - head.size() - end.size() - 12 - 8;
    head += chunk("tEXt", std::string("Comment\0", 8) + std::string(pad, 'x'));
  }
  return head + end;
}

class SocialOGTest : public files::RootedDirTest {
 protected:
  // The empty default makes CheckSocialOG fall back to pages/og.png.
  std::vector<HealthResult> check(const std::string& path = "") { return CheckSocialOG(&root_, path); }
};

TEST_F(SocialOGTest, AValidImageOfTheRightSizeIsPresent) {
  // Exactly the largest size that is still accepted.
  const std::string png = makePNG(1200, 630, 1048575);
  ASSERT_EQ(png.size(), 1048575u);
  dir_.WriteFile("pages/og.png", png);
  testsupport::RunOutput checked = testsupport::RunCommand({"pngcheck", dir_.Join("pages/og.png")});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_THAT(check(), ElementsAre(HealthResult{"pages/og.png", HealthStatus::Present, ""}));
  dir_.WriteFile("social/card.png", makePNG(1280, 640));
  EXPECT_THAT(check("social/card.png"), ElementsAre(HealthResult{"social/card.png", HealthStatus::Present, ""}));
}

TEST_F(SocialOGTest, SizeAndDimensionProblemsAreOneWarning) {
  // One byte over the limit, with correct dimensions, so that only the size is reported.
  dir_.WriteFile("pages/og.png", makePNG(1200, 630, 1048576));
  EXPECT_THAT(check(),
              ElementsAre(HealthResult{"pages/og.png", HealthStatus::Warning, "(exceeds 1 MB limit (1048576 bytes))"}));
  dir_.WriteFile("pages/og.png", makePNG(800, 600, 2000000));
  // A blank path is trimmed and means the default, just like an empty one.
  EXPECT_THAT(check(" "), ElementsAre(HealthResult{"pages/og.png", HealthStatus::Warning,
                                                   "(dimensions 800x600; expected 1280x640 or 1200x630; exceeds 1 "
                                                   "MB limit (2000000 bytes))"}));
}

TEST_F(SocialOGTest, ABrokenImageIsARowNotACrash) {
  const std::string good = makePNG(1200, 630);
  std::string badCRC = good;
  // Offset 29 is the first byte of the stored IHDR checksum, after 8 bytes of signature, 8 of
  // length and type and 13 of data.
  badCRC[29] ^= 0x01;
  // The JPEG case is padded to 84 bytes, so that it passes the length check and fails on the
  // signature.
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, 20)},
      {"wrong IHDR checksum", badCRC},
      {"JPEG named .png", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
                              std::string(64, '\0')},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    dir_.WriteFile("pages/og.png", c.bytes);
    EXPECT_THAT(check(), ElementsAre(HealthResult{"pages/og.png", HealthStatus::Warning, "(invalid PNG)"})) << c.name;
  }
  dir_.WriteFile("pages/og.png", badCRC);
  EXPECT_NE(testsupport::RunCommand({"pngcheck", dir_.Join("pages/og.png")}).status, 0) << "pngcheck agrees";
}

// The steps build on one another in the same directory: first no parent, then an empty one, then
// links and wrong file types.
TEST_F(SocialOGTest, PathsLinksAndMissingFiles) {
  EXPECT_THAT(CheckSocialOG(nullptr, "pages/og.png"), IsEmpty());
  EXPECT_THAT(check(), IsEmpty()) << "a missing parent";
  Mkdir("pages");
  EXPECT_THAT(check(), IsEmpty()) << "a missing image";
  for (const char* unsafe : {"../og.png", "/og.png", "pages\\og.png", ".", "pages/.."}) {
    EXPECT_THAT(check(unsafe), ElementsAre(HealthResult{unsafe, HealthStatus::Warning, "(unsafe output path)"}))
        << unsafe;
  }
  // The link's target is a valid image of the right size, so only the link itself can cause the
  // warning.
  outside_.WriteFile("og.png", makePNG(1200, 630));
  Symlink(outside_.Join("og.png"), "pages/og.png");
  EXPECT_THAT(check(), ElementsAre(HealthResult{"pages/og.png", HealthStatus::Warning, "(symlink is not allowed)"}));
  Symlink(outside_.path(), "linked");
  EXPECT_THAT(check("linked/og.png"),
              ElementsAre(HealthResult{"linked/og.png", HealthStatus::Warning, "(parent directory is a symlink)"}));
  Mkdir("pages/dir.png");
  EXPECT_THAT(check("pages/dir.png"),
              ElementsAre(HealthResult{"pages/dir.png", HealthStatus::Warning, "(not a regular file)"}));
  dir_.WriteFile("file", "x");
  EXPECT_THAT(check("file/og.png"), IsEmpty()) << "a parent that is a file";
}

}  // namespace
}  // namespace vestak::measure
