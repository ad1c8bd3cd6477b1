// Compiled with -fsyntax-only by the word_table_coverage tests, once per
// table below: the complete table must compile, the others must not.

#include "internal/platform/word_table.hpp"

namespace {

enum class Colour {
  Red,
  Green,
  Blue,
  kCount,
};

#if defined(TABLE_COMPLETE)
constexpr vestak::platform::WordTable<Colour, 3> kWords{{{
    {Colour::Red, "red"},
    {Colour::Green, "green"},
    {Colour::Blue, "blue"},
}}};
#elif defined(TABLE_SHORT)
// One enumerator left out, and the size says so.
constexpr vestak::platform::WordTable<Colour, 2> kWords{{{
    {Colour::Red, "red"},
    {Colour::Green, "green"},
}}};
#elif defined(TABLE_MISSING_ENTRY)
// One enumerator left out while the size still counts it.
constexpr vestak::platform::WordTable<Colour, 3> kWords{{{
    {Colour::Red, "red"},
    {Colour::Blue, "blue"},
}}};
#elif defined(TABLE_OUT_OF_ORDER)
constexpr vestak::platform::WordTable<Colour, 3> kWords{{{
    {Colour::Red, "red"},
    {Colour::Blue, "blue"},
    {Colour::Green, "green"},
}}};
#elif defined(TABLE_REPEATED)
constexpr vestak::platform::WordTable<Colour, 3> kWords{{{
    {Colour::Red, "red"},
    {Colour::Red, "crimson"},
    {Colour::Blue, "blue"},
}}};
#endif

static_assert(kWords.word(Colour::Red) == "red");

}  // namespace
