# SPDX-License-Identifier: GPL-3.0-or-later
# Typed routes: pushing a route with an argument of another type than the route names must fail
# to compile (the probe's first, well-typed push compiles; the test looks for the error of its
# second one).
add_library(zelvor_wrong_route_probe OBJECT EXCLUDE_FROM_ALL
            ${CMAKE_SOURCE_DIR}/tests/boundary/wrong_route_argument_probe.cpp)
target_link_libraries(zelvor_wrong_route_probe PRIVATE zelvor_core)
add_test(NAME route_argument_type_checked
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target zelvor_wrong_route_probe)
set_tests_properties(route_argument_type_checked PROPERTIES
  PASS_REGULAR_EXPRESSION "wrong_route_argument_probe.cpp:[0-9]+:[0-9]+: error: no matching function for call to [^\n]*push<zelvor::DecryptWalletRoute>"
  FAIL_REGULAR_EXPRESSION "wrong_route_argument_probe.cpp:14:"
  LABELS unit)
