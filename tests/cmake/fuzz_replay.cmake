# SPDX-License-Identifier: GPL-3.0-or-later
# Replays the seed corpus of every fuzz target with the normal compiler, so a crash once found
# stays fixed.
include(${CMAKE_SOURCE_DIR}/fuzz/fuzz_targets.cmake)
foreach(name IN LISTS ZELVOR_FUZZ_TARGETS)
  add_executable(zelvor_${name}_replay ${CMAKE_SOURCE_DIR}/fuzz/${name}_fuzz.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(zelvor_${name}_replay PRIVATE zelvor_core)
  add_test(NAME fuzz_replay_${name} COMMAND zelvor_${name}_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endforeach()
