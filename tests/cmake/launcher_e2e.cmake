# SPDX-License-Identifier: GPL-3.0-or-later
# The launcher end to end: window, title style, entry arguments, close (from an installed bundle).
if(TARGET zelvor_runner)
  add_test(NAME launcher_e2e
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh /usr/bin/python3
                   ${CMAKE_CURRENT_SOURCE_DIR}/e2e/launcher_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(launcher_e2e PROPERTIES LABELS gui TIMEOUT 600)

  # The failed-registration path needs the launcher in the test's own process.
  add_executable(launcher_register_failure_test ${CMAKE_CURRENT_SOURCE_DIR}/e2e/launcher_register_failure.c
                                                ${CMAKE_SOURCE_DIR}/launcher/main.c)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/launcher/main.c TARGET_DIRECTORY launcher_register_failure_test
                              PROPERTIES COMPILE_DEFINITIONS main=zelvor_runner_main)
  target_compile_definitions(launcher_register_failure_test PRIVATE ZELVOR_APPLICATION_ID="${ZELVOR_APP_ID}")
  target_link_libraries(launcher_register_failure_test PRIVATE PkgConfig::GTK3 zelvor_client)
  add_test(NAME launcher_register_failure
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh $<TARGET_FILE:launcher_register_failure_test>)
  set_tests_properties(launcher_register_failure PROPERTIES LABELS gui TIMEOUT 120)
endif()
