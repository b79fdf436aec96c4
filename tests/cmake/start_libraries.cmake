# SPDX-License-Identifier: GPL-3.0-or-later
# Neither the launcher nor the client library may link libcurl or ICU: both are loaded on
# first use (platform/curl_library.h, utils/icu_library.h).
if(TARGET zelvor_runner AND TARGET zelvor_client)
  add_test(NAME start_libraries
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_start_libraries.sh
                   $<TARGET_FILE:zelvor_runner> $<TARGET_FILE:zelvor_client>)
  set_tests_properties(start_libraries PROPERTIES LABELS unit)
endif()
