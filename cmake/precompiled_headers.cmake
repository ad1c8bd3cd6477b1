# Precompiled headers for the heavy third-party headers.
#
# Two headers are compiled once per build directory: vestak_pch (JSON, fmt,
# RE2 and the standard library) for the packages and programs, and
# vestak_test_pch (the same and GoogleTest) for the test programs. Every
# other target reuses one of them (REUSE_FROM), which works because every
# target is compiled with the same options; -Winvalid-pch reports a target
# whose options drift from them.
option(VESTAK_PCH "Precompile the heavy third-party headers" ON)

set(vestak_pch_headers
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set>
  <sstream> <string> <string_view> <unordered_map> <utility> <variant> <vector>
  <fmt/format.h> <nlohmann/json.hpp> <re2/re2.h>)

# The test code is optimised lightly: a test waits on the programs it runs,
# and its code compiles in well under the time.
set(vestak_test_optimisation "")
if(NOT VESTAK_FUZZ)
  set(vestak_test_optimisation $<$<CONFIG:Release,RelWithDebInfo>:-Og>)
endif()

if(VESTAK_PCH AND NOT VESTAK_FUZZ)
  # RE2's compile flags bring -pthread (which defines _REENTRANT); with it
  # on every target one precompiled header fits them all.
  add_compile_options(-pthread)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/pch/vestak_pch.cpp CONTENT "// precompiled headers only\n")
  add_library(vestak_pch STATIC ${CMAKE_BINARY_DIR}/generated/pch/vestak_pch.cpp)
  target_link_libraries(vestak_pch PRIVATE nlohmann_json::nlohmann_json fmt::fmt PkgConfig::RE2)
  target_precompile_headers(vestak_pch PRIVATE ${vestak_pch_headers})
  target_compile_options(vestak_pch PRIVATE -Winvalid-pch)
  if(VESTAK_TESTS)
    add_library(vestak_test_pch STATIC ${CMAKE_BINARY_DIR}/generated/pch/vestak_pch.cpp)
    target_link_libraries(vestak_test_pch PRIVATE nlohmann_json::nlohmann_json fmt::fmt PkgConfig::RE2
                          GTest::gtest GTest::gmock)
    target_precompile_headers(vestak_test_pch PRIVATE ${vestak_pch_headers} <gtest/gtest.h> <gmock/gmock.h>)
    target_compile_options(vestak_test_pch PRIVATE -Winvalid-pch ${vestak_test_optimisation})
  endif()
  # ccache caches a compilation that uses a precompiled header only when
  # told that the header's macros and time stamps may be trusted.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "CCACHE_SLOPPINESS")
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endif()

# vestak_use_pch(TARGET [TEST]): TARGET reuses the shared precompiled
# header; TEST picks the one with GoogleTest and the tests' optimisation.
function(vestak_use_pch target)
  set(from vestak_pch)
  if(ARGV1 STREQUAL "TEST")
    set(from vestak_test_pch)
    target_compile_options(${target} PRIVATE ${vestak_test_optimisation})
  endif()
  if(TARGET ${from})
    target_precompile_headers(${target} REUSE_FROM ${from})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()
