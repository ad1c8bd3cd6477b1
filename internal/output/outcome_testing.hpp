#pragma once
// For tests only: a row outcome compared with its word, so an assertion
// can name the word a user reads, and a row outcome built from its word.
// Product code compares enumerators.

#include <concepts>
#include <optional>
#include <string_view>

#include "internal/output/document.hpp"

namespace vestak::output {

/// A text a row outcome is compared with.
template <class Text>
concept OutcomeText = std::convertible_to<const Text&, std::string_view>;

/// The word of a row's outcome; empty for a row without one.
inline std::string_view outcomeText(const std::optional<Outcome>& o) { return o ? word(*o) : std::string_view(); }

// Templates, so that they are chosen before the library's comparison of an
// optional with a value, which holds an empty optional unequal to every
// word, and so that neither needs a conversion the other does not.
template <OutcomeText Text>
bool operator==(Outcome o, const Text& text) {
  return word(o) == std::string_view(text);
}
/// A row without an outcome reads as the empty word.
template <OutcomeText Text>
bool operator==(const std::optional<Outcome>& o, const Text& text) {
  return outcomeText(o) == std::string_view(text);
}

/// The outcome whose word is `text`; none for any other word, the empty
/// one included.
inline std::optional<Outcome> outcomeNamed(std::string_view text) { return kOutcomeWords.find(text); }

}  // namespace vestak::output
