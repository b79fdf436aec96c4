# SPDX-License-Identifier: GPL-3.0-or-later
# Deep links end to end: a link given to zelvor_runner reaches the running client's short-code
# field, or the client the runner starts (from an installed bundle).
if(TARGET zelvor_runner)
  add_test(NAME links_e2e
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh /usr/bin/python3
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/links_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(links_e2e PROPERTIES LABELS gui TIMEOUT 600 RUN_SERIAL TRUE
                       ENVIRONMENT "ZELVOR_E2E_SCREENSHOTS=${CMAKE_BINARY_DIR}/tests/screenshots")
endif()
