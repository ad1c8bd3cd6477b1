/*
 * Checks the length, alphabet and placement of random names against the real system source, so the
 * tests pin down shape and not fixed values.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "internal/platform/random.hpp"

namespace vestak::platform {
namespace {

bool AllIn(const std::string& s, std::string_view alphabet) {
  return s.find_first_not_of(alphabet) == std::string::npos;
}

TEST(RandomTest, Base32UsesTheUpperCaseAlphabetAndEveryLetterTurnsUp) {
  auto r = RandomBase32(4096);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->size(), 4096u);
  EXPECT_TRUE(AllIn(*r, kBase32Alphabet));
  std::set<char> seen(r->begin(), r->end());
  EXPECT_EQ(seen.size(), 32u);  // 4096 draws miss a character with odds near 1e-50
}

TEST(RandomTest, HexIsTwoLowerCaseDigitsPerByte) {
  auto r = RandomHex(8);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 16u);
  EXPECT_TRUE(AllIn(*r, "0123456789abcdef"));
  // Zero bytes must give an empty success, not an error.
  auto empty = RandomHex(0);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "");
}

TEST(RandomTest, DrawsDiffer) {
  // 26 letters of 5 bits each make 130 bits, so two equal draws point to a broken source, not to
  // chance.
  auto a = RandomBase32(26), b = RandomBase32(26);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);
}

TEST(RandomTest, TempNames) {
  auto s = TempSiblingName(".github/dependabot.yml");
  ASSERT_TRUE(s.ok());
  const std::string prefix = ".github/dependabot.yml.tmp-";
  ASSERT_EQ(s->size(), prefix.size() + 26);
  EXPECT_EQ(s->substr(0, prefix.size()), prefix);
  EXPECT_TRUE(AllIn(s->substr(prefix.size()), kBase32Alphabet));

  auto w = TempNameBeside("wiki/sub/Home.md", ".vestak-wiki-tmp-");
  ASSERT_TRUE(w.ok());
  // "wiki/sub/" has 9 characters and the prefix 17, together 26; the second 26 in the size below
  // is the random part.
  EXPECT_EQ(w->substr(0, 26), "wiki/sub/.vestak-wiki-tmp-");
  EXPECT_EQ(w->size(), 26u + 26u);

  auto top = TempNameBeside("Home.md", ".vestak-wiki-tmp-");
  ASSERT_TRUE(top.ok());
  EXPECT_EQ(top->substr(0, 17), ".vestak-wiki-tmp-");
  EXPECT_EQ(top->size(), 17u + 26u);
}

}  // namespace
}  // namespace vestak::platform
