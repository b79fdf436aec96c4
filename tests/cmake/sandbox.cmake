# SPDX-License-Identifier: GPL-3.0-or-later
# The sandbox server spoken to with raw signed requests by an independent Python client (its
# own sandbox: it restarts it), and the one shared sandbox of the C++ flow tests.
if(TARGET zelvor_sandbox)
  add_test(NAME sandbox_protocol
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/sandbox/sandbox_protocol_test.py
                   $<TARGET_FILE:zelvor_sandbox>)
  set_tests_properties(sandbox_protocol PROPERTIES LABELS sandbox TIMEOUT 300)

  # The unit tests start their own sandboxes through tests/unit/sandbox_process.h and test the
  # sandbox's parts (key service, login throttle) directly.
  add_dependencies(zelvor_unit_tests zelvor_sandbox)
  target_link_libraries(zelvor_unit_tests PRIVATE zelvor_sandbox_lib)
  target_compile_definitions(zelvor_unit_tests PRIVATE ZELVOR_SANDBOX_BIN="$<TARGET_FILE:zelvor_sandbox>")

  # One sandbox for the flow tests of zelvor_unit_tests: started before the first of them,
  # stopped after the last. Tests that restart a sandbox or change what others read keep their
  # own (SandboxProcess::Use::Own).
  set(ZELVOR_SANDBOX_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/sandbox-fixture)
  add_test(NAME sandbox_fixture_start
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sandbox/sandbox_fixture.sh start $<TARGET_FILE:zelvor_sandbox>
                   ${ZELVOR_SANDBOX_FIXTURE_DIR})
  add_test(NAME sandbox_fixture_stop
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sandbox/sandbox_fixture.sh stop ${ZELVOR_SANDBOX_FIXTURE_DIR})
  set_tests_properties(sandbox_fixture_start PROPERTIES FIXTURES_SETUP zelvor_sandbox LABELS sandbox TIMEOUT 120)
  set_tests_properties(sandbox_fixture_stop PROPERTIES FIXTURES_CLEANUP zelvor_sandbox LABELS sandbox TIMEOUT 60)
  # The flow tests are found when the binary is built; this file runs after that list in CTest
  # and hands them the fixture.
  set(ZELVOR_SANDBOX_FIXTURE_USERS ${CMAKE_CURRENT_BINARY_DIR}/sandbox_fixture_users.cmake)
  file(WRITE ${ZELVOR_SANDBOX_FIXTURE_USERS}
       "foreach(t IN LISTS zelvor_unit_tests_TESTS)\n"
       "  if(t MATCHES \"^SandboxFlowsTest\\\\.\")\n"
       "    set_tests_properties(\"\${t}\" PROPERTIES FIXTURES_REQUIRED zelvor_sandbox ENVIRONMENT\n"
       "      \"ZELVOR_TEST_MODE=1;ZELVOR_SANDBOX_INFO=${ZELVOR_SANDBOX_FIXTURE_DIR}/info\")\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ZELVOR_SANDBOX_FIXTURE_USERS})
endif()
