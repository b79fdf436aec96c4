# Replays the seed corpus of the key-value store reader's fuzz target with the normal compiler.
add_executable(zelvor_kv_store_replay ${CMAKE_SOURCE_DIR}/fuzz/kv_store_fuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(zelvor_kv_store_replay PRIVATE zelvor_core)
add_test(NAME kv_store_fuzz_replay COMMAND zelvor_kv_store_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/kv_store)
set_tests_properties(kv_store_fuzz_replay PROPERTIES LABELS fuzz TIMEOUT 120)
