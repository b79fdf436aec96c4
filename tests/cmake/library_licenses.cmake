# SPDX-License-Identifier: GPL-3.0-or-later
# The licence catalogue covers every library the shipped binaries pull in: ldd on the launcher,
# the client library, the web module and zelvor-cli, each library mapped to its Debian source package, each
# source package to a catalogue entry. A new dependency without an entry fails here. libcurl and
# ICU are loaded on first use (dlopen), so their library files are checked beside the binaries.
if(TARGET zelvor_runner AND TARGET zelvor_client AND TARGET zelvor_web AND TARGET zelvor-cli)
  add_test(NAME library_licenses
           COMMAND ${ZELVOR_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/library_licenses.py check
                   --catalog ${ZELVOR_LICENSES_DIR}/catalog.json
                   $<TARGET_FILE:zelvor_runner> $<TARGET_FILE:zelvor_client> $<TARGET_FILE:zelvor_web>
                   $<TARGET_FILE:zelvor-cli> $<TARGET_FILE:CURL::libcurl> $<TARGET_FILE:ICU::i18n>)
  set_tests_properties(library_licenses PROPERTIES LABELS unit)
endif()

# The tests read the catalogue the build generated (the assets folder they use is the source
# tree's, which has none).
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/unit/license_catalog_test.cpp PROPERTIES
                            COMPILE_DEFINITIONS ZELVOR_LICENSES_BUILD_DIR="${ZELVOR_LICENSES_DIR}")
add_dependencies(zelvor_unit_tests zelvor_licenses)
if(TEST gtk_widget_tests)
  set_property(TEST gtk_widget_tests APPEND PROPERTY ENVIRONMENT ZELVOR_LICENSES_DIR=${ZELVOR_LICENSES_DIR})
  add_dependencies(zelvor_gtk_tests zelvor_licenses)
endif()
