#pragma once
// The one table of a closed vocabulary: each enumerator beside the exact
// word the program shows or reads for it.
//
// An enumeration with a word table ends in `kCount`, which counts the
// enumerators before it and has no word. A table that leaves out an
// enumerator, names one twice or lists them out of order does not compile.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vestak::platform {

/// An enumeration whose last enumerator `kCount` counts the others.
template <class E>
concept CountedEnum = std::is_enum_v<E> && requires { E::kCount; };

namespace detail {

// Not constexpr: reaching it while a table is built at compile time makes
// the table's definition ill-formed, with this name in the diagnostic.
inline void wordTableEntryOutOfEnumeratorOrder() {}

}  // namespace detail

/// Every enumerator of `E` with its word, once each, in enumerator order.
template <CountedEnum E, std::size_t N = static_cast<std::size_t>(E::kCount)>
struct WordTable {
  static_assert(N == static_cast<std::size_t>(E::kCount),
                "a word table has exactly one entry for every enumerator before kCount");

  std::array<std::pair<E, std::string_view>, N> Entries;

  /// Checks at compile time that entry i names enumerator i.
  consteval WordTable(std::array<std::pair<E, std::string_view>, N> entries) : Entries(entries) {
    for (std::size_t i = 0; i < N; ++i) {
      if (Entries[i].first != static_cast<E>(i)) detail::wordTableEntryOutOfEnumeratorOrder();
    }
  }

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
