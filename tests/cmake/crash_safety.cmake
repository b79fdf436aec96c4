# SPDX-License-Identifier: GPL-3.0-or-later
# Crash safety of the key-value store: a writer process killed with SIGKILL at random moments,
# the stores reopened and checked after every kill (tests/crash/kv_crash_test.cpp).
add_executable(zelvor_kv_crash_test ${CMAKE_SOURCE_DIR}/tests/crash/kv_crash_test.cpp)
target_link_libraries(zelvor_kv_crash_test PRIVATE zelvor_core)
add_test(NAME kv_store_crash_safety COMMAND zelvor_kv_crash_test 300)
set_tests_properties(kv_store_crash_safety PROPERTIES LABELS crash TIMEOUT 120 ENVIRONMENT "ZELVOR_TEST_MODE=1")
