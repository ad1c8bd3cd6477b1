# vestak_casefold_table(TARGET FILE)
# Compiles Unicode's CaseFolding.txt into a static library that answers,
# for each character, the smallest character of its simple case-folding
# orbit (internal/platform/casefold.hpp).
function(vestak_casefold_table target file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: install Debian's unicode-data (scripts/install-deps)")
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/${target}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/casefold_generate.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/casefold_generate.cmake
    COMMENT "Generating the case-folding table from ${file}"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
