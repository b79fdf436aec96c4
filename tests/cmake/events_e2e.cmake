# SPDX-License-Identifier: GPL-3.0-or-later
# Browsing a server's events and redeeming a lot code end to end: installed bundle, a sandbox of
# the test's own, real key presses.
if(TARGET zelvor_runner AND TARGET zelvor_sandbox)
  add_test(NAME events_e2e
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh /usr/bin/python3
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/events_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(events_e2e PROPERTIES LABELS gui TIMEOUT 900 RUN_SERIAL TRUE
                       ENVIRONMENT "ZELVOR_E2E_SCREENSHOTS=${CMAKE_BINARY_DIR}/tests/screenshots")
endif()
