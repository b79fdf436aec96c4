# Replays the seed corpora of the cryptography fuzz targets with the normal compiler.
foreach(name unwrap verify)
  add_executable(zelvor_${name}_replay ${CMAKE_SOURCE_DIR}/fuzz/${name}_fuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(zelvor_${name}_replay PRIVATE zelvor_core)
  add_test(NAME crypto_fuzz_replay_${name}
           COMMAND zelvor_${name}_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(crypto_fuzz_replay_${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endforeach()
