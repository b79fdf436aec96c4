# SPDX-License-Identifier: GPL-3.0-or-later
# A profile's life end to end through the accessibility tree: create, lock, unlock, export,
# delete (from an installed bundle).
if(TARGET zelvor_runner)
  add_test(NAME profile_e2e
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh /usr/bin/python3
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/profile_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(profile_e2e PROPERTIES LABELS gui TIMEOUT 600 RUN_SERIAL TRUE
                       ENVIRONMENT "ZELVOR_E2E_SCREENSHOTS=${CMAKE_BINARY_DIR}/tests/screenshots")
endif()
