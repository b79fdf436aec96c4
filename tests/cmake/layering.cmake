# SPDX-License-Identifier: GPL-3.0-or-later
# Dependencies point down only: every #include "..." under app/ is checked against the layer
# order written at the top of tests/layering/check_layering.py.
add_test(NAME layering
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/layering/check_layering.py ${CMAKE_SOURCE_DIR}/app)
set_tests_properties(layering PROPERTIES LABELS unit)
# The check itself: a record including a controller is reported with its line, and fails.
add_test(NAME layering_reports_upward_include
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/layering/check_layering.py
                 ${CMAKE_CURRENT_SOURCE_DIR}/layering/upward_fixture)
set_tests_properties(layering_reports_upward_include PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "objects/record.h:[0-9]+: #include \"controller/main_controller.h\"   \\(records must not include controllers\\)")
