# SPDX-License-Identifier: GPL-3.0-or-later
# The update feed, "App Info" and "About" end to end (from an installed bundle, with a sandbox).
if(TARGET zelvor_runner)
  add_test(NAME app_info_e2e
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh /usr/bin/python3
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/app_info_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(app_info_e2e PROPERTIES LABELS gui TIMEOUT 600 RUN_SERIAL TRUE
                       ENVIRONMENT "ZELVOR_E2E_SCREENSHOTS=${CMAKE_BINARY_DIR}/tests/screenshots")
endif()
