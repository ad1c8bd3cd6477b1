#pragma once
// For tests only: a health status or drift category compared with its
// word, so an assertion can name the word a user reads. Product code
// compares enumerators.

#include <string_view>

#include "internal/measure/health.hpp"

namespace vestak::measure {

inline bool operator==(HealthStatus s, std::string_view text) { return word(s) == text; }
inline bool operator==(DiffCategory c, std::string_view text) { return word(c) == text; }

}  // namespace vestak::measure
