# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder makes zelvor-vote_<version>_amd64.deb
# from what is built there (zelvor_runner, zelvor_client, zelvor_web and zelvor-cli must be built first).
#
# One build, two installs, kept apart by install components:
# - The bundle (`cmake --install`, scripts/run.sh): every rule without a component ("Unspecified")
#   plus the bundle's own desktop entry (component "bundle_entry"), laid out at the prefix.
# - The package: CPack installs only "Unspecified" into /usr/lib/zelvor-vote (the bundle without
#   its desktop entry, which names the bundle's own paths) and "system_integration" into /usr (the
#   commands, desktop entry, icons, metainfo, copyright, changelog, manual pages). The rules of
#   "system_integration" are EXCLUDE_FROM_ALL, so a plain `cmake --install` never runs them and
#   the bundle stays exactly what it was.
# The runner finds lib/ through its RUNPATH $ORIGIN/lib and data/assets beside /proc/self/exe; both
# resolve the /usr/bin symlink to the real file, so the bundle works unchanged from its new home.

set(ZELVOR_PACKAGE_NAME zelvor-vote)
set(ZELVOR_PACKAGE_LIBDIR lib/${ZELVOR_PACKAGE_NAME})
set(ZELVOR_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ZELVOR_PACKAGING_BINARY_DIR ${CMAKE_BINARY_DIR}/packaging)

# The project's home page: the application host the client already shows as its web site, or this
# when the build leaves that empty.
set(ZELVOR_PROJECT_HOMEPAGE "${ZELVOR_APP_HOST}")
if(NOT ZELVOR_PROJECT_HOMEPAGE)
  set(ZELVOR_PROJECT_HOMEPAGE "https://zelvor.example")
endif()
string(REGEX REPLACE "/+$" "" ZELVOR_PROJECT_HOMEPAGE "${ZELVOR_PROJECT_HOMEPAGE}")
if(NOT ZELVOR_PROJECT_HOMEPAGE MATCHES "^https?://([^/:]+)")
  message(FATAL_ERROR "The project home page '${ZELVOR_PROJECT_HOMEPAGE}' is not an http(s) address")
endif()
set(ZELVOR_PROJECT_HOST "${CMAKE_MATCH_1}")

# The application id in reverse-DNS form of the home page's host (zelvor.example -> example.zelvor.Vote);
# a "-" is not allowed in its parts and becomes "_".
string(REGEX REPLACE "^www\\." "" _zelvor_host "${ZELVOR_PROJECT_HOST}")
string(REPLACE "-" "_" _zelvor_host "${_zelvor_host}")
string(REPLACE "." ";" _zelvor_host_parts "${_zelvor_host}")
list(REVERSE _zelvor_host_parts)
list(JOIN _zelvor_host_parts "." _zelvor_rdns)
set(ZELVOR_APP_ID "${_zelvor_rdns}.Vote")
# The running application carries the same id: on Wayland the desktop ties its window to the
# desktop entry by it.
if(TARGET zelvor_runner)
  target_compile_definitions(zelvor_runner PRIVATE ZELVOR_APPLICATION_ID="${ZELVOR_APP_ID}")
endif()
set(ZELVOR_PACKAGE_CONTACT "Zelvor Vote developers <dev@${_zelvor_host}>")

# The package's desktop entry: the bundle's entry with its names and translations, pointed at the
# command on PATH and the themed icon. StartupWMClass is the window's class name, which GTK takes
# from the program name the command was started as.
file(READ ${CMAKE_SOURCE_DIR}/assets/zelvor-vote.desktop _zelvor_entry)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/zelvor-vote.desktop)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${ZELVOR_PACKAGE_NAME} %u" _zelvor_entry "${_zelvor_entry}")
string(REGEX REPLACE "\nIcon=[^\n]*" "\nIcon=${ZELVOR_APP_ID}" _zelvor_entry "${_zelvor_entry}")
string(REGEX REPLACE "\nPath=[^\n]*" "" _zelvor_entry "${_zelvor_entry}")
string(REGEX REPLACE "\nStartupWMClass=[^\n]*" "\nStartupWMClass=${ZELVOR_PACKAGE_NAME}" _zelvor_entry "${_zelvor_entry}")
# Search words for the desktop's application search (German first, as the names).
string(APPEND _zelvor_entry "Keywords=Abstimmung;Wahl;Stimmzettel;Umfrage;\nKeywords[en]=vote;voting;ballot;election;poll;\n")
if(_zelvor_entry MATCHES "@")
  message(FATAL_ERROR "assets/zelvor-vote.desktop names a bundle path the package entry does not replace")
endif()
file(CONFIGURE OUTPUT ${ZELVOR_PACKAGING_BINARY_DIR}/${ZELVOR_APP_ID}.desktop CONTENT "${_zelvor_entry}" @ONLY)

configure_file(${ZELVOR_PACKAGING_DIR}/metainfo.xml.in
               ${ZELVOR_PACKAGING_BINARY_DIR}/${ZELVOR_APP_ID}.metainfo.xml @ONLY)
configure_file(${ZELVOR_PACKAGING_DIR}/copyright.in ${ZELVOR_PACKAGING_BINARY_DIR}/copyright @ONLY)
configure_file(${ZELVOR_PACKAGING_DIR}/zelvor-vote.1.in ${ZELVOR_PACKAGING_BINARY_DIR}/zelvor-vote.1 @ONLY)
configure_file(${ZELVOR_PACKAGING_DIR}/zelvor-cli.1.in ${ZELVOR_PACKAGING_BINARY_DIR}/zelvor-cli.1 @ONLY)

# The bundle's desktop entry stays out of the package (its paths are the bundle's). A bundle rule
# given a component of its own must be listed here too (the package test compares the package's
# /usr/lib/zelvor-vote with a plain install, so a missing one shows). The fourth field of each
# entry is the folder the component's prefix lands in.
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/usr/${ZELVOR_PACKAGE_LIBDIR}"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};system_integration;/usr")

# The commands on PATH: relative links into the bundle, to the runner and to zelvor-cli. The bundle
# installs zelvor-cli only when it was built (scripts/run.sh leaves it out); the package always
# carries it, with its manual page, so making the package without it is an error rather than a
# dangling link.
set(_zelvor_commands "zelvor_runner|${ZELVOR_PACKAGE_NAME}" "zelvor-cli|zelvor-cli")
set(_zelvor_manuals ${ZELVOR_PACKAGE_NAME} zelvor-cli)
install(CODE "
  if(NOT EXISTS \"$<TARGET_FILE:zelvor-cli>\")
    message(FATAL_ERROR \"zelvor-cli is not built; build it before making the package\")
  endif()
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  foreach(_pair ${_zelvor_commands})
    string(REPLACE \"|\" \";\" _pair \"\${_pair}\")
    list(GET _pair 0 _file)
    list(GET _pair 1 _command)
    file(CREATE_LINK ../${ZELVOR_PACKAGE_LIBDIR}/\${_file} \"\${_bin}/\${_command}\" SYMBOLIC)
    message(STATUS \"Installing: \${_bin}/\${_command}\")
  endforeach()
" COMPONENT system_integration EXCLUDE_FROM_ALL)

install(FILES ${ZELVOR_PACKAGING_BINARY_DIR}/${ZELVOR_APP_ID}.desktop DESTINATION share/applications
        COMPONENT system_integration EXCLUDE_FROM_ALL)
install(FILES ${ZELVOR_PACKAGING_BINARY_DIR}/${ZELVOR_APP_ID}.metainfo.xml DESTINATION share/metainfo
        COMPONENT system_integration EXCLUDE_FROM_ALL)
install(FILES ${ZELVOR_PACKAGING_BINARY_DIR}/copyright DESTINATION share/doc/${ZELVOR_PACKAGE_NAME}
        COMPONENT system_integration EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/assets/images/zelvor_logo.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${ZELVOR_APP_ID}.svg COMPONENT system_integration EXCLUDE_FROM_ALL)

# The icon at the theme's sizes, drawn from the logo's SVG when the package is made (so no eight
# binaries in the repository to keep in step with it), and the changelog and manual page
# compressed as Debian wants them (gzip -9n: best compression, no time stamp).
find_program(ZELVOR_RSVG_CONVERT rsvg-convert)
find_program(ZELVOR_GZIP gzip)
set(ZELVOR_ICON_SIZES 16 24 32 48 64 128 256 512)
install(CODE "
  set(_share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share\")
  if(NOT EXISTS \"${ZELVOR_RSVG_CONVERT}\")
    message(FATAL_ERROR \"rsvg-convert (package librsvg2-bin) is needed to draw the icons\")
  endif()
  foreach(_size ${ZELVOR_ICON_SIZES})
    set(_dir \"\${_share}/icons/hicolor/\${_size}x\${_size}/apps\")
    file(MAKE_DIRECTORY \"\${_dir}\")
    execute_process(COMMAND \"${ZELVOR_RSVG_CONVERT}\" -w \${_size} -h \${_size} -f png
                            -o \"\${_dir}/${ZELVOR_APP_ID}.png\" \"${CMAKE_SOURCE_DIR}/assets/images/zelvor_logo.svg\"
                    RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR \"rsvg-convert failed for the \${_size} px icon\")
    endif()
    file(CHMOD \"\${_dir}/${ZELVOR_APP_ID}.png\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    message(STATUS \"Installing: \${_dir}/${ZELVOR_APP_ID}.png\")
  endforeach()
  set(_compressed \"${ZELVOR_PACKAGING_DIR}/changelog|doc/${ZELVOR_PACKAGE_NAME}/changelog.gz\")
  foreach(_manual ${_zelvor_manuals})
    list(APPEND _compressed \"${ZELVOR_PACKAGING_BINARY_DIR}/\${_manual}.1|man/man1/\${_manual}.1.gz\")
  endforeach()
  foreach(_pair \${_compressed})
    string(REPLACE \"|\" \";\" _pair \"\${_pair}\")
    list(GET _pair 0 _from)
    list(GET _pair 1 _to)
    get_filename_component(_dir \"\${_share}/\${_to}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${_dir}\")
    execute_process(COMMAND \"${ZELVOR_GZIP}\" -9n -c \"\${_from}\"
                    OUTPUT_FILE \"\${_share}/\${_to}\" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR \"gzip failed for \${_from}\")
    endif()
    file(CHMOD \"\${_share}/\${_to}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    message(STATUS \"Installing: \${_share}/\${_to}\")
  endforeach()
" COMPONENT system_integration EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZELVOR_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelvor Vote developers")
set(CPACK_PACKAGE_CONTACT "${ZELVOR_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for online votings")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelvor Vote lets a participant take part in online votings: register with\n\
a voting server, receive the ballots of a voting event, cast a vote and\n\
follow the results. Profiles and keys stay on the computer, protected by\n\
a password.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELVOR_PROJECT_HOMEPAGE}/")
# Dependencies from the ELF files in the package (dpkg-shlibdeps). That includes lib/libzelvor_web.so,
# the module the client dlopens: dpkg-shlibdeps reads its NEEDED entries like any other shared object,
# so WebKitGTK is declared although neither the runner nor the client link it. (Its warning that it
# "can't extract name and version" of libzelvor_client.so is about that private, unversioned
# library inside this package and harmless.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl and ICU are opened with dlopen on first use, so no ELF file names them: their packages
# are declared here, found from the libraries the build links against.
set(_zelvor_dlopened)
foreach(_lib CURL::libcurl ICU::i18n)
  get_target_property(_file ${_lib} IMPORTED_LOCATION)
  if(NOT _file)
    get_target_property(_file ${_lib} IMPORTED_LOCATION_RELEASE)
  endif()
  if(_file)
    file(REAL_PATH "${_file}" _real)
    execute_process(COMMAND dpkg-query -S "${_real}" OUTPUT_VARIABLE _owner ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    # "libcurl4-openssl-dev:amd64: ..." names the -dev package of a link-time symlink; the real
    # file belongs to the run-time package.
    string(REGEX REPLACE ":.*" "" _owner "${_owner}")
    if(_owner)
      list(APPEND _zelvor_dlopened "${_owner}")
    endif()
  endif()
endforeach()
list(JOIN _zelvor_dlopened ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
include(CPack)
