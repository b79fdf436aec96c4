# SPDX-License-Identifier: GPL-3.0-or-later
# Connecting to a server and proving an identity end to end: installed bundle, a sandbox of the
# test's own, the real browser window.
if(TARGET zelvor_runner AND TARGET zelvor_sandbox)
  add_test(NAME server_identity_e2e
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh /usr/bin/python3
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/server_identity_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(server_identity_e2e PROPERTIES LABELS gui TIMEOUT 900 RUN_SERIAL TRUE
                       ENVIRONMENT "ZELVOR_E2E_SCREENSHOTS=${CMAKE_BINARY_DIR}/tests/screenshots")
endif()
