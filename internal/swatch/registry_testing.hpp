#pragma once
// For tests only: an alteration mode or a swatch category compared with
// its word, so an assertion can name the word a user writes. Product code compares
// enumerators.

#include <string_view>

#include "internal/swatch/registry.hpp"

namespace vestak::swatch {

inline bool operator==(AlterationMode m, std::string_view text) { return word(m) == text; }
inline bool operator==(Category c, std::string_view text) { return word(c) == text; }

}  // namespace vestak::swatch
