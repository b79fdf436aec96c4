# SPDX-License-Identifier: GPL-3.0-or-later
# The signed request envelope and the reply signature check against Python's cryptography + yaml.
add_executable(zelvor_envelope_tool ${CMAKE_CURRENT_SOURCE_DIR}/crosscheck/envelope_tool.cpp)
target_link_libraries(zelvor_envelope_tool PRIVATE zelvor_core)
add_test(NAME envelope_crosscheck
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/crosscheck/envelope_crosscheck.py
                 $<TARGET_FILE:zelvor_envelope_tool>)
set_tests_properties(envelope_crosscheck PROPERTIES LABELS crosscheck TIMEOUT 300)
