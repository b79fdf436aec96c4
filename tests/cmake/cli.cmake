# SPDX-License-Identifier: GPL-3.0-or-later
# zelvor-cli against its own sandbox (a whole participation, refusals, --help), and the check
# that it links no GTK.
if(TARGET zelvor-cli AND TARGET zelvor_sandbox)
  add_test(NAME cli_flows
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_test.py $<TARGET_FILE:zelvor-cli>
                   $<TARGET_FILE:zelvor_sandbox> ${CMAKE_SOURCE_DIR}/assets)
  set_tests_properties(cli_flows PROPERTIES LABELS sandbox TIMEOUT 600)
endif()
if(TARGET zelvor-cli)
  add_test(NAME cli_links_no_gtk
           COMMAND sh -c "ldd \"$1\" > \"$2\" && ! grep -E 'lib(gtk|gdk|gtkmm|webkit)' \"$2\""
                   cli_links_no_gtk $<TARGET_FILE:zelvor-cli> ${CMAKE_CURRENT_BINARY_DIR}/cli_ldd.txt)
  set_tests_properties(cli_links_no_gtk PROPERTIES LABELS unit)
endif()
