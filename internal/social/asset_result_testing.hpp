#pragma once
// For tests only: an asset status compared with its word, so an assertion
// can name the word a user reads. Product code compares enumerators.

#include <string_view>

#include "internal/social/asset_result.hpp"

namespace vestak::social {

inline bool operator==(AssetStatus s, std::string_view text) { return word(s) == text; }

}  // namespace vestak::social
