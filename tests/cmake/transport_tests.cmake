# SPDX-License-Identifier: GPL-3.0-or-later
# Transport tests: the HTTP client and HttpController against a real HTTPS peer (cpp-httplib)
# on 127.0.0.1, with certificates made at test time. A binary of their own, because only these
# tests link the HTTP server library.
pkg_check_modules(ZELVOR_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
file(GLOB ZELVOR_TRANSPORT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/transport/*.cpp)
add_executable(zelvor_transport_tests ${ZELVOR_TRANSPORT_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/unit/test_main.cpp)
target_include_directories(zelvor_transport_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/transport
                                                          ${CMAKE_CURRENT_SOURCE_DIR}/unit)
target_compile_definitions(zelvor_transport_tests PRIVATE ZELVOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(zelvor_transport_tests PRIVATE zelvor_core PkgConfig::ZELVOR_TEST_HTTPLIB GTest::gtest)
gtest_discover_tests(zelvor_transport_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES ENVIRONMENT "ZELVOR_TEST_MODE=1" LABELS transport TIMEOUT 120)
