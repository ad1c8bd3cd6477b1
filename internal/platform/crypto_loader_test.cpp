/*
 * Takes digests of one short text, both in a single call and in two updates, and encodes four
 * bytes, comparing the results with known values. The two streamed runs split the text at
 * different places, which must not change the digest.
 */
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace {

std::string hex(const unsigned char* d, size_t n) {
  // Two digits per byte, high half first: 0xba gives b, then a.
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; i++) {
    out.push_back(digits[d[i] >> 4]);
    out.push_back(digits[d[i] & 15]);
  }
  return out;
}

std::string streamed(const EVP_MD* md, const std::string& first, const std::string& second) {
  // Room for the longest digest; the final call sets n to the length really written, 20 for SHA-1
  // and 32 for SHA-256.
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_DigestInit_ex(ctx, md, nullptr), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx, first.data(), first.size()), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx, second.data(), second.size()), 1);
  EXPECT_EQ(EVP_DigestFinal_ex(ctx, d, &n), 1);
  EVP_MD_CTX_free(ctx);
  return hex(d, n);
}

// This test binary does not link libcrypto: every call below goes through
// the functions that open it on first use.
TEST(CryptoLoaderTest, DigestsAndEncodingMatchTheKnownValues) {
  const std::string abc = "abc";
  unsigned char d[SHA256_DIGEST_LENGTH];
  ASSERT_EQ(SHA256(reinterpret_cast<const unsigned char*>(abc.data()), abc.size(), d), d);
  EXPECT_EQ(hex(d, sizeof d), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(streamed(EVP_sha256(), "a", "bc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(streamed(EVP_sha1(), "ab", "c"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EVP_MD_CTX_free(nullptr);  // as in libcrypto, nothing to free

  // Four bytes make two groups of four characters, the second padded with ==. The returned 8
  // leaves out the terminating zero, at which the string built below ends.
  unsigned char out[16] = {0};
  const unsigned char in[] = {'f', 'o', 'o', 'b'};
  EXPECT_EQ(EVP_EncodeBlock(out, in, 4), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "Zm9vYg==");
}

}  // namespace
