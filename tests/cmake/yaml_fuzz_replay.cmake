# Replays the seed corpus of the YAML reader/writer fuzz target with the normal compiler.
add_executable(zelvor_yaml_replay ${CMAKE_SOURCE_DIR}/fuzz/yaml_fuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(zelvor_yaml_replay PRIVATE zelvor_core)
add_test(NAME yaml_fuzz_replay COMMAND zelvor_yaml_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/yaml)
set_tests_properties(yaml_fuzz_replay PROPERTIES LABELS fuzz TIMEOUT 120)
