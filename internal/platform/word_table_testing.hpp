#pragma once
// For tests only: checks a word table against the words a user reads.

#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "internal/platform/word_table.hpp"

namespace vestak::platform {

/// `table` lists every enumerator once, in enumerator order, with the
/// word `want` gives it; the words are distinct, each is found back as
/// its enumerator, and `<<` prints the word.
template <class E, std::size_t N>
void ExpectExactDistinctWords(const WordTable<E, N>& table, const std::vector<std::pair<E, std::string>>& want) {
  ASSERT_EQ(want.size(), N);
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < N; ++i) {
    const auto& [value, text] = want[i];
    EXPECT_EQ(table.Entries[i].first, static_cast<E>(i)) << "entry " << i << " is out of enumerator order";
    EXPECT_EQ(table.word(value), text);
    EXPECT_EQ(table.find(text), value) << text;
    EXPECT_TRUE(seen.insert(table.Entries[i].second).second) << "repeated word " << table.Entries[i].second;
    std::ostringstream printed;
    printed << value;
    EXPECT_EQ(printed.str(), text);
  }
}

}  // namespace vestak::platform
