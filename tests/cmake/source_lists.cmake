# SPDX-License-Identifier: GPL-3.0-or-later
# Every source under app/ stands in exactly one library's list.
add_test(NAME source_lists COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/check_source_lists.cmake)
set_tests_properties(source_lists PROPERTIES LABELS unit)
