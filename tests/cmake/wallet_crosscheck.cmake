# SPDX-License-Identifier: GPL-3.0-or-later
# Stored profiles checked against Python's cryptography and yaml (an independent implementation).
add_executable(zelvor_wallet_tool ${CMAKE_CURRENT_SOURCE_DIR}/crosscheck/wallet_tool.cpp)
target_link_libraries(zelvor_wallet_tool PRIVATE zelvor_core)
add_test(NAME wallet_crosscheck
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/crosscheck/wallet_crosscheck.py
                 $<TARGET_FILE:zelvor_wallet_tool>)
set_tests_properties(wallet_crosscheck PROPERTIES LABELS crosscheck TIMEOUT 300)
