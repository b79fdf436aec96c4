# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: made with cpack from this build, unpacked, checked, validated and started.
if(TARGET zelvor_runner AND TARGET zelvor_web)
  add_test(NAME package
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh /usr/bin/python3
                   ${CMAKE_CURRENT_SOURCE_DIR}/package/package_test.py ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                   ${PROJECT_VERSION} ${ZELVOR_APP_ID})
  # Serial: cpack and lintian load both cores.
  set_tests_properties(package PROPERTIES LABELS package RUN_SERIAL TRUE TIMEOUT 900)
endif()
