# Script mode: writes OUT, a C++ table made from the Unicode file IN
# (CaseFolding.txt). Simple folding takes the entries of status C and S;
# an orbit is a folded character together with every character that folds
# to it, and each member maps to the orbit's smallest character.
file(STRINGS "${IN}" lines REGEX "^[0-9A-F]+; [CS]; [0-9A-F]+;")
set(targets "")
foreach(line ${lines})
  string(REGEX MATCH "^([0-9A-F]+); [CS]; ([0-9A-F]+);" _ "${line}")
  math(EXPR from "0x${CMAKE_MATCH_1}")
  math(EXPR to "0x${CMAKE_MATCH_2}")
  if(NOT DEFINED orbit_${to})
    set(orbit_${to} ${to})
    list(APPEND targets ${to})
  endif()
  list(APPEND orbit_${to} ${from})
endforeach()
set(pairs "")
foreach(t ${targets})
  set(min ${t})
  foreach(m ${orbit_${t}})
    if(m LESS min)
      set(min ${m})
    endif()
  endforeach()
  foreach(m ${orbit_${t}})
    if(NOT m EQUAL min)
      # Zero-padded so that a text sort is a numeric sort.
      string(LENGTH "${m}" len)
      math(EXPR pad "8 - ${len}")
      string(REPEAT "0" ${pad} zeros)
      list(APPEND pairs "${zeros}${m}:${min}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES pairs)
list(SORT pairs)
list(LENGTH pairs count)
set(rows "")
foreach(p ${pairs})
  string(REGEX MATCH "^0*([0-9]+):([0-9]+)$" _ "${p}")
  string(APPEND rows "    {${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}},\n")
endforeach()
file(WRITE "${OUT}.new" "// Generated from ${IN}; do not edit.
#include \"internal/platform/casefold.hpp\"

#include <algorithm>
#include <iterator>

namespace vestak::platform {
namespace {

struct FoldRow {
  char32_t from, to;
};

const FoldRow kRows[] = {
${rows}};
static_assert(std::size(kRows) == ${count});

}  // namespace

char32_t SimpleFoldOrbitMin(char32_t r) {
  auto it = std::lower_bound(std::begin(kRows), std::end(kRows), r,
                             [](const FoldRow& row, char32_t v) { return row.from < v; });
  if (it != std::end(kRows) && it->from == r) return it->to;
  return r;
}

}  // namespace vestak::platform
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
