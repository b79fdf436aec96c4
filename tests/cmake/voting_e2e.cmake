# SPDX-License-Identifier: GPL-3.0-or-later
# Voting in every open voting of a meeting, the keyboard alone on one ballot, a voting closed
# by the operator and its results, the ended votings' results and the simplified display:
# installed bundle, a sandbox of the test's own, real key presses.
if(TARGET zelvor_runner AND TARGET zelvor_sandbox)
  add_test(NAME voting_e2e
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh /usr/bin/python3
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/voting_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(voting_e2e PROPERTIES LABELS gui TIMEOUT 900 RUN_SERIAL TRUE
                       ENVIRONMENT "ZELVOR_E2E_SCREENSHOTS=${CMAKE_BINARY_DIR}/tests/screenshots")
endif()
