#pragma once
// For tests only: a report section compared with its word, so an
// assertion can name the heading a user reads. Product code compares
// enumerators.

#include <string_view>

#include "internal/output/section.hpp"

namespace vestak::output {

inline bool operator==(Section s, std::string_view text) { return word(s) == text; }

}  // namespace vestak::output
