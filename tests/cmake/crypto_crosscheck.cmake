# SPDX-License-Identifier: GPL-3.0-or-later
# Key and cipher formats checked against Python's cryptography (an independent implementation).
add_executable(zelvor_crypto_tool ${CMAKE_CURRENT_SOURCE_DIR}/crosscheck/crypto_tool.cpp)
target_link_libraries(zelvor_crypto_tool PRIVATE zelvor_core)
add_test(NAME crypto_crosscheck
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/crosscheck/crypto_crosscheck.py
                 $<TARGET_FILE:zelvor_crypto_tool>)
set_tests_properties(crypto_crosscheck PROPERTIES LABELS crosscheck TIMEOUT 300)
