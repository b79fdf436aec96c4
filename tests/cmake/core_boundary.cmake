# SPDX-License-Identifier: GPL-3.0-or-later
# The core/GTK boundary: a GTK include compiled with the core's flags must fail to build.
add_library(zelvor_core_gtk_probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/boundary/gtk_in_core_probe.cpp)
target_link_libraries(zelvor_core_gtk_probe PRIVATE zelvor_core)
add_test(NAME core_rejects_gtk
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target zelvor_core_gtk_probe)
# Passes only when the build stops at the missing GTK header, not for any other failure.
set_tests_properties(core_rejects_gtk PROPERTIES PASS_REGULAR_EXPRESSION "gtk/gtk.h: No such file" LABELS unit)
