# Unity builds: the sources of a package library are compiled in batches,
# several .cpp files to one translation unit, so the JSON, fmt and standard
# library code they share is instantiated and optimised once per batch
# instead of once per file. A change to one file recompiles its batch.
option(VESTAK_UNITY "Compile each package library in batches of sources" ON)
set(VESTAK_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# vestak_use_unity(TARGET): TARGET's sources are compiled in batches.
function(vestak_use_unity target)
  if(VESTAK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VESTAK_UNITY_BATCH_SIZE})
  endif()
endfunction()
