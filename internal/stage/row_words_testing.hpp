#pragma once
// For tests only: a row word compared with its text, so an assertion can
// name the word a user reads. Product code compares enumerators.

#include <string_view>

#include <gtest/gtest.h>

#include "internal/stage/row_words.hpp"

namespace vestak::stage {

inline bool operator==(SwatchCategory c, std::string_view text) { return word(c) == text; }
inline bool operator==(RepoSettingCategory c, std::string_view text) { return word(c) == text; }
inline bool operator==(LabelCategory c, std::string_view text) { return word(c) == text; }
inline bool operator==(const SwatchReason& r, std::string_view text) { return r.text() == text; }

/// The category whose word is `text`; a test failure naming it otherwise.
template <class Category, std::size_t N>
Category categoryNamed(const platform::WordTable<Category, N>& table, std::string_view text) {
  if (std::optional<Category> c = table.find(text)) return *c;
  ADD_FAILURE() << "no row category is worded \"" << text << "\"";
  return table.Entries[0].first;
}
inline SwatchCategory swatchCategoryNamed(std::string_view text) { return categoryNamed(kSwatchCategoryWords, text); }
inline RepoSettingCategory repoCategoryNamed(std::string_view text) {
  return categoryNamed(kRepoSettingCategoryWords, text);
}
inline LabelCategory labelCategoryNamed(std::string_view text) { return categoryNamed(kLabelCategoryWords, text); }

}  // namespace vestak::stage
