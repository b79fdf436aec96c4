# SPDX-License-Identifier: GPL-3.0-or-later
# The licence catalogue of every library the client links, loads or compiles in: generated from
# the hand-kept table cmake/library_licenses.json with the installed packages' versions and
# Debian copyright texts, into the build tree's licenses/, installed as data/assets/licenses/.
# It is generated again only when the table, the generator or the installed packages change.
# The system's interpreter (as the other build and test scripts use), not a user's shim.
find_program(ZELVOR_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ZELVOR_PYTHON3)
  find_program(ZELVOR_PYTHON3 python3 REQUIRED)
endif()
set(ZELVOR_LICENSES_DIR ${CMAKE_BINARY_DIR}/licenses)
set(_zelvor_licenses_depends ${CMAKE_SOURCE_DIR}/scripts/library_licenses.py
                             ${CMAKE_SOURCE_DIR}/cmake/library_licenses.json)
if(EXISTS /var/lib/dpkg/status)
  list(APPEND _zelvor_licenses_depends /var/lib/dpkg/status)
endif()
add_custom_command(
  OUTPUT ${ZELVOR_LICENSES_DIR}/catalog.json
  COMMAND ${ZELVOR_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/library_licenses.py generate
          --table ${CMAKE_SOURCE_DIR}/cmake/library_licenses.json --out ${ZELVOR_LICENSES_DIR}
  # The generator leaves an unchanged catalogue untouched; the stamp keeps the rule satisfied.
  COMMAND ${CMAKE_COMMAND} -E touch ${ZELVOR_LICENSES_DIR}/catalog.json
  DEPENDS ${_zelvor_licenses_depends}
  COMMENT "Licence catalogue of the linked libraries"
  VERBATIM)
add_custom_target(zelvor_licenses ALL DEPENDS ${ZELVOR_LICENSES_DIR}/catalog.json)
# Whoever builds the client (run.sh, the package) gets the catalogue with it.
if(TARGET zelvor_client)
  add_dependencies(zelvor_client zelvor_licenses)
endif()
install(DIRECTORY ${ZELVOR_LICENSES_DIR}/ DESTINATION data/assets/licenses)
