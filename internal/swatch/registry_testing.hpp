#pragma once
// For tests only: an alteration mode compared with its word, so an
// assertion can name the word a user writes. Product code compares
// enumerators.

#include <string_view>

#include "internal/swatch/registry.hpp"

namespace vestak::swatch {

inline bool operator==(AlterationMode m, std::string_view text) { return word(m) == text; }

}  // namespace vestak::swatch
