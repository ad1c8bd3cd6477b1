#pragma once
// The one table of a closed vocabulary: each enumerator beside the exact
// word the program shows or reads for it.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace vestak::platform {

/// Every enumerator of `E` with its word, once each, in enumerator order.
template <class E, std::size_t N>
struct WordTable {
  std::array<std::pair<E, std::string_view>, N> Entries;

  /// The word of `e`; empty for a value outside the table.
  constexpr std::string_view word(E e) const {
    for (const auto& [value, text] : Entries) {
      if (value == e) return text;
    }
    return {};
  }

  /// The enumerator whose word is exactly `text`; none for any other text.
  constexpr std::optional<E> find(std::string_view text) const {
    for (const auto& [value, w] : Entries) {
      if (w == text) return value;
    }
    return std::nullopt;
  }
};

}  // namespace vestak::platform
