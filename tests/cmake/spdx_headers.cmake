# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file carries the project's licence line (scripts/spdx-headers.sh adds it), and the
# script itself puts it in the right place once.
add_test(NAME spdx_headers COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/spdx-headers.sh --check --root ${CMAKE_SOURCE_DIR})
set_tests_properties(spdx_headers PROPERTIES LABELS unit)
add_test(NAME spdx_headers_script
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/spdx/spdx_headers_test.sh ${CMAKE_SOURCE_DIR}/scripts/spdx-headers.sh)
set_tests_properties(spdx_headers_script PROPERTIES LABELS unit)
